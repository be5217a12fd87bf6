// Starts korvane-fake-update as the update server of a test host: minisign keys made for the
// test, a fake installation folder, and packages built and signed on demand.
import { spawnSync } from "node:child_process";
import { mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { machine, tmpdir } from "node:os";
import { join } from "node:path";
import { startTestProgram, httpsText } from "./test_program";
import { besideTestHost } from "./testhost";

/** The version the test host runs, which the update server is asked about. */
const RUNNING_VERSION = "2.0.0";

export interface FakeUpdateServer {
  /** KORVANE_UPDATE_BASE and the test host's key, CA and installation folder. */
  env: Record<string, string>;
  /** The installation folder the host would update. */
  installDir: string;
  /** Offers `version`; with `badSignature` the package served is not the one signed. */
  offer(version: string, options?: { badSignature?: boolean }): Promise<void>;
  /** Answers the update check with this status and body (204: nothing new). */
  answerCheck(status: number, body?: string): Promise<void>;
  stop(): Promise<void>;
}

function run(program: string, args: string[]): string {
  const done = spawnSync(program, args, { timeout: 30_000, encoding: "utf8" });
  if (done.status !== 0) throw new Error(`${program} ${args.join(" ")} falhou: ${done.stderr}`);
  return done.stdout;
}

// An installation folder of `version`: programs that end at once (the updater starts them
// before installing a package), the main one saying its version as a self-check does, and the
// description that names the version.
function writeTree(root: string, version: string): void {
  mkdirSync(root, { recursive: true });
  writeFileSync(join(root, "korvane"), `#!/bin/sh\necho korvane ${version}\n`, { mode: 0o755 });
  writeFileSync(join(root, "korvane-core"), `#!/bin/sh\necho core ${version}\n`, { mode: 0o755 });
  writeFileSync(join(root, "korvane-install.json"), JSON.stringify({ version }), { mode: 0o644 });
}

export async function startFakeUpdateServer(): Promise<FakeUpdateServer> {
  const folder = mkdtempSync(join(tmpdir(), "korvane-fake-update-"));
  run(besideTestHost("korvane-test-certs"), [folder]);
  const publicKey = join(folder, "release.pub");
  const secretKey = join(folder, "release.key");
  run("minisign", ["-G", "-W", "-p", publicKey, "-s", secretKey]);
  const installDir = join(folder, "programs", "Korvane");
  writeTree(installDir, RUNNING_VERSION);
  const ca = readFileSync(join(folder, "ca.pem"));

  const program = await startTestProgram(
    besideTestHost("korvane-fake-update"),
    ["--cert", join(folder, "server.pem"), "--key", join(folder, "server-key.pem")],
    "KORVANE_FAKE_UPDATE_READY",
  );
  const routes = async (body: unknown) => void (await httpsText(`${program.ready}/__control/routes`, ca, "POST", body));
  const checkPath = `/harness/linux/${machine()}/${RUNNING_VERSION}`;

  return {
    env: {
      KORVANE_UPDATE_BASE: `${program.ready}/harness`,
      KORVANE_TEST_UPDATE_KEY: readFileSync(publicKey, "utf8").split("\n")[1],
      KORVANE_TEST_CA_FILE: join(folder, "ca.pem"),
      KORVANE_TEST_INSTALL_DIR: installDir,
    },
    installDir,
    async offer(version, options = {}) {
      const source = join(folder, `package-${version}`);
      const packageFile = join(folder, `korvane-${version}.tar.gz`);
      writeTree(source, version);
      run("tar", ["-czf", packageFile, "-C", source, "."]);
      // A release package is signed for its version and this machine's architecture.
      const trustedComment = `korvane ${version} linux ${machine()}`;
      run("minisign", ["-S", "-s", secretKey, "-m", packageFile, "-x", `${packageFile}.minisig`, "-t", trustedComment]);
      if (options.badSignature) {
        writeFileSync(join(source, "korvane"), "#!/bin/sh\necho altered\n", { mode: 0o755 });
        run("tar", ["-czf", packageFile, "-C", source, "."]);
      }
      const url = `${program.ready}/files/korvane-${version}.tar.gz`;
      await routes([
        { path: `/files/korvane-${version}.tar.gz`, bodyFile: packageFile },
        {
          path: checkPath,
          status: 200,
          contentType: "application/json",
          body: JSON.stringify({ version, notes: "novidades", url, signature: readFileSync(`${packageFile}.minisig`, "utf8") }),
        },
      ]);
    },
    answerCheck: (status, body = "") => routes({ path: checkPath, status, body, contentType: "application/json" }),
    async stop() {
      await program.stop();
      rmSync(folder, { recursive: true, force: true });
    },
  };
}
