// The settings screen, the notification centre and the about section in a real browser against
// the real backend and the stand-in core.
import { join } from "node:path";
import type { Page } from "playwright-core";
import { describe, expect, it } from "vitest";
import { PRODUCT_LINKS } from "../src/settings/product_links";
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

describe("notifications", () => {
  it("a planning session's end rings the bell once; marking read clears it; Som follows across windows", async () => {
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
    await page.getByTestId("notification-bell").click();
    const item = page.getByTestId("notification-item");
    await expect(item.textContent()).resolves.toContain("Planejamento concluído");
    await expect(item.getAttribute("data-kind")).resolves.toBe("session");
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
