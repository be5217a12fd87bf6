import { render, screen } from "@testing-library/react";
import { beforeEach, describe, expect, it } from "vitest";
import { uiStore } from "../base/store";
import { coreHost, PROJECT } from "../test/core_events";
import { ConversationList } from "./ConversationList";

// History rows as the store keeps them: times in whole Unix seconds.
const nowSeconds = Math.floor(Date.now() / 1000);
const row = (id: number, title: string, startedAgo: number, lasted: number | null, costUsd: number | null) => ({
  id,
  projectPath: PROJECT,
  command: "chat",
  sessionId: `assistente-${id}`,
  model: null,
  startedAt: nowSeconds - startedAgo,
  endedAt: lasted === null ? null : nowSeconds - startedAgo + lasted,
  costUsd,
  tokens: {},
  engine: "claude",
  worktreePath: null,
  title,
  conversationId: `conversa-${id}`,
});

describe("Recentes", () => {
  beforeEach(() => {
    uiStore.reset();
    coreHost().answer("history_list", {
      runs: [],
      sessions: [
        row(1, "Curta", 2 * 3600, 7, 0.05),
        row(2, "Longa", 3600, 7 * 60 + 5, 0.3),
        row(3, "Deixada aberta", 3 * 3600, null, 0),
        row(4, "Horas", 5 * 86400, 2 * 3600 + 60, 1),
      ],
    });
    uiStore.setSlice("project", { current: { path: PROJECT, hasGit: false } });
  });

  it("reads the store's seconds: how long each lasted, and a row without end as ended without its record", async () => {
    render(<ConversationList />);
    const rows = await screen.findAllByTitle("Retomar esta conversa");
    const shown = Object.fromEntries(rows.map((button) => [button.querySelector(".recent-title")?.textContent, button.textContent]));
    const cases: Array<[string, string, string]> = [
      ["Curta", "7s", "US$ 0,05"],
      ["Longa", "7m 5s", "US$ 0,30"],
      ["Horas", "2h 1m", "US$ 1,00"],
      ["Deixada aberta", "encerrada sem registro do fim · há 3 h", "não informado"],
    ];
    for (const [title, time, cost] of cases) {
      expect(shown[title], title).toContain(time);
      expect(shown[title], title).toContain(cost);
    }
    expect(screen.queryByText(/em andamento|anos/)).toBeNull();
  });
});
