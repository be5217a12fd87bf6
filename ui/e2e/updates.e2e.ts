// Updating while another window holds unsaved text, in a real browser against the real backend:
// the confirmation of one window lists the files left unsaved in every window.
import { readFileSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { describe, expect, it } from "vitest";
import { startFakeUpdateServer } from "./support/fake_update";
import { e2eSession } from "./support/session";
import { until } from "./support/wait";

const session = e2eSession();

describe("the update confirmation", () => {
  it("lists a file left unsaved in a second window, with no process running, and installs nothing on Cancelar", async () => {
    const updates = await startFakeUpdateServer();
    try {
      await updates.offer("9.9.9", { badSignature: true });
      const other = session.projectFolder();
      const notes = join(other, "notas.txt");
      writeFileSync(notes, "rascunho\n");
      const { host, browser } = await session.start(session.projectFolder(), { env: updates.env });
      for (const [key, value] of [["ui.profile", "desenvolvedor"], ["ui.startMode", "codigo"]]) {
        expect((await host.call("prefs_set", { key, value })).status).toBe(200);
      }
      const first = await browser.open(host.pageUrl());
      await first.page.getByTestId("main-app").waitFor();

      const opened = await host.call("project_open_window", { path: other });
      expect(opened).toMatchObject({ status: 200, body: { target: "new" } });
      const windows = (await host.control("windows", "GET")) as Array<{ label: string }>;
      const label = windows.map((window) => window.label).find((name) => name !== "main");
      expect(label).toBeDefined();
      const second = await browser.open(host.pageUrl(label));
      await second.page.locator(`[data-files-tab] button[data-path="${notes}"]`).click();
      const content = second.page.getByRole("textbox", { name: "Conteúdo de notas.txt" });
      await content.click();
      await second.page.keyboard.type("!");
      await until("o arquivo não salvo da segunda janela", async () => {
        const reported = (await host.call("app_unsaved_files")).body as Array<{ window: string; paths: string[] }>;
        return reported.some((entry) => entry.window === label && entry.paths.includes(notes)) ? true : undefined;
      });

      await first.page.getByTestId("update-install").click();
      const dialog = first.page.getByTestId("update-confirm-dialog");
      await expect.poll(() => dialog.getByTestId("update-confirm-list").textContent(), { timeout: 30_000 }).toBe(
        `arquivo não salvo: ${notes}`,
      );
      await first.page.screenshot({ path: session.screenshot("update-confirm-unsaved.png") });
      await dialog.getByRole("button", { name: "Cancelar", exact: true }).click();
      await dialog.waitFor({ state: "detached" });
      expect(readFileSync(join(updates.installDir, "korvane"), "utf8")).toBe("#!/bin/sh\necho korvane 2.0.0\n");
      expect(readFileSync(notes, "utf8")).toBe("rascunho\n");
      expect([...first.errors, ...second.errors]).toEqual([]);
    } finally {
      await updates.stop();
    }
  });
});
