// Git repositories for the browser tests. The commits made here and by the host (whose HOME
// configuration holds the same identity) carry a fixed author, so no test depends on the
// machine's git configuration.
import { execFileSync } from "node:child_process";
import { mkdirSync, writeFileSync } from "node:fs";
import { dirname, join } from "node:path";

export const GIT_IDENTITY = { name: "Korvane Teste", email: "teste@korvane.invalid" };

const IDENTITY_ENV = {
  GIT_AUTHOR_NAME: GIT_IDENTITY.name,
  GIT_AUTHOR_EMAIL: GIT_IDENTITY.email,
  GIT_COMMITTER_NAME: GIT_IDENTITY.name,
  GIT_COMMITTER_EMAIL: GIT_IDENTITY.email,
  GIT_CONFIG_GLOBAL: "/dev/null",
  GIT_CONFIG_NOSYSTEM: "1",
};

/** The `.gitconfig` text a host's HOME gets. */
export function gitIdentityConfig(): string {
  return `[user]\n\tname = ${GIT_IDENTITY.name}\n\temail = ${GIT_IDENTITY.email}\n[init]\n\tdefaultBranch = main\n`;
}

/**
 * Runs git in `folder` with the test identity and answers its output. Like a user at a terminal,
 * it tries again when the host's background index write-back holds `index.lock` for a moment.
 */
export function git(folder: string, ...args: string[]): string {
  for (let attempt = 1; ; attempt++) {
    try {
      return execFileSync("git", args, { cwd: folder, encoding: "utf8", stdio: ["ignore", "pipe", "pipe"], env: { ...process.env, ...IDENTITY_ENV } });
    } catch (error) {
      const stderr = String((error as { stderr?: unknown }).stderr ?? "");
      if (attempt >= 50 || !stderr.includes("index.lock")) throw error;
      Atomics.wait(new Int32Array(new SharedArrayBuffer(4)), 0, 0, 100);
    }
  }
}

/** Writes files (paths relative to `folder`, parents made as needed). */
export function writeFiles(folder: string, files: Record<string, string | Buffer>): void {
  for (const [path, content] of Object.entries(files)) {
    const target = join(folder, path);
    mkdirSync(dirname(target), { recursive: true });
    writeFileSync(target, content);
  }
}

/**
 * Makes `folder` a repository on `main`; with files, they are written and committed as the
 * first commit (`message`).
 */
export function gitRepo(folder: string, files: Record<string, string | Buffer> = {}, message = "primeiro commit"): string {
  git(folder, "init", "-q", "-b", "main");
  if (Object.keys(files).length > 0) {
    writeFiles(folder, files);
    git(folder, "add", "-A");
    git(folder, "commit", "-q", "-m", message);
  }
  return folder;
}
