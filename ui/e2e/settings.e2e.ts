// The settings screen, the notification centre and the about section in a real browser against
// the real backend and the stand-in core.
import { mkdirSync, readdirSync, readFileSync, statSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import type { Page } from "playwright-core";
import { describe, expect, it } from "vitest";
import { PRODUCT_LINKS } from "../src/settings/product_links";
import { startFakeUpdateServer } from "./support/fake_update";
import { privateKeyring } from "./support/keyring";
import { e2eSession } from "./support/session";
import { until } from "./support/wait";

const session = e2eSession();

async function openSection(page: Page, label: string): Promise<void> {
  if ((await page.getByTestId("settings-screen").count()) === 0) {
    await page.getByRole("button", { name: "Configurações" }).click();
  }
  await page.getByTestId("settings-screen").getByRole("button", { name: label, exact: true }).click();
}

function badge(page: Page, name: string) {
  return page.getByTestId(`engine-card-${name}`).getByTestId("engine-badge");
}

async function startWithProfile(folder: string, env: Record<string, string> = {}) {
  const { host, browser } = await session.start(folder, { env });
  expect((await host.call("prefs_set", { key: "ui.profile", value: "desenvolvedor" })).status).toBe(200);
  return { host, browser };
}

describe("assistants", () => {
  it("shows each assistant's state, takes a manual path and back, stores the default build assistant and logs in through a terminal tab", async () => {
    const bin = session.fakeEngines(["claude"]);
    const manual = session.fakeEngines(["agent"]);
    const folder = session.projectFolder();
    const { host, browser } = await startWithProfile(folder, { PATH: `${bin}:/usr/bin:/bin` });
    const { page, commandCounts, errors } = await browser.open(host.pageUrl());
    await page.getByTestId("main-app").waitFor();
    await openSection(page, "Assistentes de IA");

    await expect.poll(() => badge(page, "claude").textContent(), { timeout: 30_000 }).toBe("Pronto para usar");
    await expect(badge(page, "agent").textContent()).resolves.toBe("Não instalado");
    await expect(page.getByTestId("engine-card-agent").getByTestId("install-guide-agent").isVisible()).resolves.toBe(true);

    const agent = page.getByTestId("engine-card-agent");
    await agent.getByText("Avançado").click();
    await agent.getByLabel("Caminho manual do binário").fill(join(manual, "agent"));
    await agent.getByRole("button", { name: "Salvar caminho" }).click();
    await expect.poll(() => agent.getByTestId("engine-origin").textContent(), { timeout: 30_000 }).toBe("manual");
    await expect.poll(() => badge(page, "agent").textContent(), { timeout: 30_000 }).toBe("Pronto para usar");
    await page.screenshot({ path: session.screenshot("settings-assistants.png"), fullPage: true });
    await agent.getByRole("button", { name: "Usar o PATH" }).click();
    await expect.poll(() => badge(page, "agent").textContent(), { timeout: 30_000 }).toBe("Não instalado");
    await expect(agent.getByText("não encontrado").count()).resolves.toBe(1);

    await page.getByTestId("default-build-engine").getByRole("radio", { name: "claude" }).click();
    await until("o assistente padrão gravado", async () =>
      (await host.call("prefs_get", { key: "construir.default_engine" })).body === "claude" ? true : undefined,
    );

    const resolvesBefore = commandCounts.get("engines_resolve") ?? 0;
    await page.getByTestId("engine-card-claude").getByTestId("engine-login").click();
    await page.getByTestId("screen-overlay").waitFor({ state: "detached" });
    await expect.poll(() => commandCounts.get("engines_resolve") ?? 0, { timeout: 30_000 }).toBeGreaterThan(resolvesBefore);
    await expect.poll(() => page.getByRole("tab", { name: /Claude Code/ }).count(), { timeout: 30_000 }).toBe(0);
    expect(errors).toEqual([]);
  });
});

/** Every regular file under a folder, read as bytes. */
function filesUnder(folder: string): Array<{ path: string; bytes: Buffer }> {
  return readdirSync(folder, { recursive: true, encoding: "utf8" })
    .map((name) => join(folder, name))
    .filter((path) => statSync(path).isFile())
    .map((path) => ({ path, bytes: readFileSync(path) }));
}

describe("API keys", () => {
  it("a saved key shows chave salva and lives only in the keyring", async () => {
    const keyring = await privateKeyring();
    try {
      const folder = session.projectFolder();
      const { host, browser } = await startWithProfile(folder, keyring.env);
      const { page } = await browser.open(host.pageUrl());
      await page.getByTestId("main-app").waitFor();
      await openSection(page, "Assistentes de IA");
      const codex = page.getByTestId("engine-card-codex");
      await codex.getByText("Avançado").click();
      await expect(codex.getByTestId("engine-key-status").textContent()).resolves.toBe("nenhuma chave salva");
      const secret = "sk-e2e-segredo-7781";
      await codex.getByLabel("API key (OPENAI_API_KEY)").fill(secret);
      await codex.getByRole("button", { name: "Salvar no keychain" }).click();
      await expect.poll(() => codex.getByTestId("engine-key-status").textContent(), { timeout: 30_000 }).toBe("chave salva");
      expect(keyring.lookup("openai-api-key")).toBe(secret);
      await expect(codex.getByLabel("API key (OPENAI_API_KEY)").inputValue()).resolves.toBe("");
      expect(await page.content()).not.toContain(secret);
      expect(await page.evaluate(() => JSON.stringify(localStorage) + JSON.stringify(sessionStorage))).not.toContain(secret);
      const holders = filesUnder(host.dataDir).filter((file) => file.bytes.includes(secret));
      expect(holders.map((file) => file.path)).toEqual([]);
    } finally {
      keyring.stop();
    }
  });

  it("a keyring that refuses to store says so in words for an assistant's key and the Trello key; its own text goes to the log only", async () => {
    const refusal =
      "o chaveiro do sistema não guardou a chave: o pedido foi cancelado ou não há um chaveiro padrão desbloqueado. Tente de novo e aceite o pedido do chaveiro.";
    const keyringWords = "Object does not exist at path";
    const keyring = await privateKeyring({ refusing: true });
    try {
      const folder = session.projectFolder();
      const { host, browser } = await startWithProfile(folder, keyring.env);
      const { page, errors } = await browser.open(host.pageUrl());
      await page.getByTestId("main-app").waitFor();
      await openSection(page, "Assistentes de IA");
      const codex = page.getByTestId("engine-card-codex");
      await codex.getByText("Avançado").click();
      await codex.getByLabel("API key (OPENAI_API_KEY)").fill("sk-e2e-recusada-1");
      await codex.getByRole("button", { name: "Salvar no keychain" }).click();
      await expect.poll(() => codex.getByRole("alert").textContent(), { timeout: 30_000 }).toBe(refusal);
      await expect(codex.getByTestId("engine-key-status").textContent()).resolves.toBe("nenhuma chave salva");

      await openSection(page, "Integrações");
      await page.getByLabel("API key do Trello").fill("chaveE2eRecusada2");
      await page.getByRole("button", { name: "Salvar", exact: true }).click();
      await page.getByTestId("trello-settings-error").waitFor({ timeout: 30_000 });
      await expect(page.getByRole("alert", { name: refusal, exact: true }).getAttribute("data-testid")).resolves.toBe("trello-settings-error");
      await page.screenshot({ path: session.screenshot("settings-keyring-refused.png"), fullPage: true });
      expect(await page.content()).not.toContain(keyringWords);

      const log = readFileSync(join(host.dataDir, "logs", "app.log"), "utf8");
      for (const account of ["openai-api-key", "trello-api-key"]) {
        expect(log).toContain(`keychain (${account}): falha ao gravar: ${keyringWords}`);
      }
      expect(log).not.toContain("sk-e2e-recusada-1");
      expect(log).not.toContain("chaveE2eRecusada2");
      expect(keyring.lookup("openai-api-key")).toBe("");
      expect(errors).toEqual([]);
    } finally {
      keyring.stop();
    }
  });
});

describe("notifications", () => {
  it("a planning session's question rings the bell once; marking read clears it; Som follows across windows", async () => {
    const folder = session.projectFolder();
    const { host, browser } = await startWithProfile(folder);
    await browser.context.grantPermissions(["notifications"]);
    const { page, commandCounts } = await browser.open(host.pageUrl());
    await page.getByTestId("main-app").waitFor();
    const project = ((await host.call("project_current")).body as { path: string }).path;

    await page.getByTestId("notification-bell").click();
    await page.getByTestId("notification-empty").waitFor();
    await page.keyboard.press("Escape");
    await page.getByTestId("notification-panel").waitFor({ state: "detached" });

    const started = await host.call("core_request", {
      payload: { type: "session.start", sessionId: "s-plan", project, command: "planning", engine: "claude", args: "" },
    });
    expect(started.status).toBe(200);
    await expect.poll(() => page.getByTestId("notification-count").textContent(), { timeout: 30_000 }).toBe("1");
    await expect.poll(() => commandCounts.get("notify_sound") ?? 0, { timeout: 30_000 }).toBe(1);
    // The host played the alert sound once, and recorded it instead of playing it (the command
    // runs after the page counted its call).
    const recordedSounds = async () => ((await host.control("notifications", "GET")) as { sounds: string[] }).sounds.length;
    await expect.poll(recordedSounds, { timeout: 30_000 }).toBe(1);
    await page.getByTestId("notification-bell").click();
    const item = page.getByTestId("notification-item");
    // The stand-in core's planning asks before it writes its documents: the question is the
    // first thing that needs the user.
    await expect(item.textContent()).resolves.toContain("Pergunta do agente");
    await expect(item.getAttribute("data-kind")).resolves.toBe("ask");
    await page.screenshot({ path: session.screenshot("notification-panel.png") });
    await page.getByTestId("notification-mark-read").click();
    await page.getByTestId("notification-count").waitFor({ state: "detached" });

    const second = await browser.open(host.pageUrl());
    await second.page.getByTestId("main-app").waitFor();
    await openSection(second.page, "Notificações");
    await openSection(page, "Notificações");
    await page.getByTestId("notifications-sound").click();
    await expect
      .poll(() => second.page.getByTestId("notifications-sound").getAttribute("aria-checked"), { timeout: 30_000 })
      .toBe("false");
    expect(await host.call("prefs_get", { key: "notifications" })).toMatchObject({
      body: { muted: false, sound: false },
    });
    expect(commandCounts.get("notify_sound")).toBe(1);
    expect(await recordedSounds()).toBe(1);
  });
});

describe("updates", () => {
  it("shows the banner and the check's three states, lists a running build before installing and refuses a bad signature", async () => {
    const updates = await startFakeUpdateServer();
    try {
      await updates.offer("9.9.9", { badSignature: true });
      const folder = session.projectFolder();
      mkdirSync(join(folder, ".spec/features/login"), { recursive: true });
      writeFileSync(join(folder, ".spec/features/login/PHASES.md"), "# Login\n\n## Phase 1: Tela\n- [ ] formulário\n");
      const { host, browser } = await startWithProfile(folder, updates.env);
      const { page, errors } = await browser.open(host.pageUrl());
      await page.getByTestId("main-app").waitFor();
      await expect.poll(() => page.getByTestId("update-version").textContent(), { timeout: 30_000 }).toBe("Nova versão 9.9.9 disponível.");
      await page.getByTestId("update-later").click();
      await page.getByTestId("update-banner").waitFor({ state: "detached" });

      await openSection(page, "Atualizações");
      const dialogState = page.getByTestId("update-check-dialog");
      for (const [answer, state] of [[204, "atualizado"], [500, "erro"], [0, "disponivel"]] as const) {
        if (answer === 0) await updates.offer("9.9.9", { badSignature: true });
        else await updates.answerCheck(answer);
        await page.getByTestId("settings-check-updates").click();
        await expect.poll(() => dialogState.getAttribute("data-state"), { timeout: 30_000 }).toBe(state);
        await page.getByTestId("update-check-dialog").getByRole("button", { name: "Fechar" }).click();
        await page.getByTestId("update-check-dialog").waitFor({ state: "detached" });
      }

      // A build keeps running until it is cancelled.
      const project = ((await host.call("project_current")).body as { path: string }).path;
      expect((await host.call("core_request", { payload: { type: "sim.mode", delayMs: 60_000 } })).status).toBe(200);
      const started = await host.call("core_request", {
        payload: { type: "run.start", project, options: { doc: ".spec/features/login/PHASES.md" } },
      });
      expect(started.status).toBe(200);
      await until("a execução ativa", async () => {
        const active = (await host.call("app_active_processes")).body as unknown[];
        return active.length > 0 ? true : undefined;
      });

      await page.getByTestId("update-install").click();
      await expect.poll(() => page.getByTestId("update-confirm-list").textContent(), { timeout: 30_000 }).toContain("execução: ");
      await page.getByTestId("update-confirm-go").click();
      await expect
        .poll(() => page.getByTestId("update-confirm-error").textContent(), { timeout: 30_000 })
        .toContain("Falha ao instalar a atualização: atualização 9.9.9 recusada:");
      // The build was cancelled, nothing was installed, and the program keeps answering.
      expect((await host.call("app_active_processes")).body).toEqual([]);
      expect(readFileSync(join(updates.installDir, "korvane"), "utf8")).toBe("#!/bin/sh\necho korvane 2.0.0\n");
      expect((await host.call("project_current")).status).toBe(200);
      expect(errors).toEqual([]);
    } finally {
      await updates.stop();
    }
  });
});

describe("about", () => {
  it("shows the versions, installs and removes the terminal command; the product links are the allowed ones", async () => {
    const folder = session.projectFolder();
    const { host, browser } = await startWithProfile(folder);
    const { page } = await browser.open(host.pageUrl());
    await page.getByTestId("main-app").waitFor();
    await openSection(page, "Sobre e ajuda");
    await expect.poll(() => page.getByTestId("about-app").textContent(), { timeout: 30_000 }).toBe("Korvane 2.0.0");
    await expect.poll(() => page.getByTestId("about-harness").textContent(), { timeout: 30_000 }).toMatch(/^harness /);

    const launcher = page.getByTestId("about-korvane");
    await expect.poll(() => launcher.getAttribute("data-installed"), { timeout: 30_000 }).toBe("false");
    await page.getByRole("button", { name: "Instalar comando `korvane` no PATH" }).click();
    await expect.poll(() => launcher.getAttribute("data-installed"), { timeout: 30_000 }).toBe("true");
    await expect(launcher.textContent()).resolves.toMatch(/^instalado em \//);
    await page.screenshot({ path: session.screenshot("settings-about.png") });
    await page.getByRole("button", { name: "Remover comando" }).click();
    await expect.poll(() => launcher.getAttribute("data-installed"), { timeout: 30_000 }).toBe("false");

    for (const url of Object.values(PRODUCT_LINKS)) {
      const answer = await host.call("korvane_open_url", { url });
      expect(answer.status, url).toBe(200);
    }
  });
});
