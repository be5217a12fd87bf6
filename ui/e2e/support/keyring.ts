// A private session bus with a keyring on it, for tests that store secrets through the host (API
// keys, the Trello key and token) without touching the user's own keyring.
import { spawn, spawnSync } from "node:child_process";
import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { createInterface } from "node:readline";

export interface PrivateKeyring {
  env: Record<string, string>;
  lookup(account: string): string;
  stop(): void;
}

/**
 * A private session bus with a keyring on it; the host reaches it through `env`. The keyring is
 * unlocked, or, `refusing`, holds no keyring at all (none was ever unlocked), so every store is
 * refused.
 */
export async function privateKeyring({ refusing = false } = {}): Promise<PrivateKeyring> {
  const root = mkdtempSync(join(tmpdir(), "korvane-e2e-bus-"));
  writeFileSync(
    join(root, "bus.conf"),
    `<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig><type>session</type><listen>unix:dir=${root}</listen><auth>EXTERNAL</auth>
<policy context="default"><allow send_destination="*" eavesdrop="true"/><allow eavesdrop="true"/><allow own="*"/></policy>
</busconfig>\n`,
  );
  const bus = spawn("dbus-daemon", [`--config-file=${join(root, "bus.conf")}`, "--nofork", "--print-address=1"], {
    stdio: ["ignore", "pipe", "ignore"],
  });
  const address = await new Promise<string>((resolve, reject) => {
    const timer = setTimeout(() => reject(new Error("o barramento de sessão não respondeu")), 10_000);
    createInterface({ input: bus.stdout! }).once("line", (line) => {
      clearTimeout(timer);
      resolve(line.trim());
    });
  });
  const env = { DBUS_SESSION_BUS_ADDRESS: address };
  const keyringEnv = { ...process.env, ...env, HOME: root, XDG_RUNTIME_DIR: root, XDG_DATA_HOME: join(root, "share") };
  const daemon = refusing
    ? "gnome-keyring-daemon --start --components=secrets </dev/null"
    : "printf korvane | gnome-keyring-daemon --unlock --components=secrets";
  const serving = spawnSync("sh", ["-c", `${daemon} && gdbus wait --session --timeout 15 org.freedesktop.secrets`], {
    env: keyringEnv,
    timeout: 20_000,
  });
  if (serving.status !== 0) throw new Error(`o keyring não abriu: ${serving.stderr}`);
  return {
    env,
    lookup: (account) =>
      spawnSync("secret-tool", ["lookup", "account", account], { env: keyringEnv, timeout: 20_000 }).stdout.toString(),
    stop() {
      bus.kill("SIGTERM");
      rmSync(root, { recursive: true, force: true });
    },
  };
}
