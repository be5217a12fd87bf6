// The Trello commands of the real backend against korvane-fake-trello, called as a window would:
// connecting, reading a board and a card, creating and moving a card, and the automation moving
// the active card when a build starts.
import { mkdtempSync, realpathSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { afterEach, describe, expect, it } from "vitest";
import {
  FAKE_TRELLO_KEY,
  FAKE_TRELLO_TOKEN,
  startFakeTrello,
  type FakeTrello,
  type FakeTrelloRequest,
} from "./support/fake_trello";
import { writeFiles } from "./support/git_repo";
import { privateKeyring, type PrivateKeyring } from "./support/keyring";
import { startTestHost, type TestHost } from "./support/testhost";
import { until } from "./support/wait";

let trello: FakeTrello | null = null;
let keyring: PrivateKeyring | null = null;
let host: TestHost | null = null;
let folder: string | null = null;

afterEach(async () => {
  await host?.stop();
  await trello?.stop();
  keyring?.stop();
  if (folder) rmSync(folder, { recursive: true, force: true });
  host = trello = keyring = null;
  folder = null;
});

async function ok(command: string, args: Record<string, unknown> = {}): Promise<unknown> {
  const answer = await host!.call(command, args);
  if (answer.status !== 200) throw new Error(`${command}: ${JSON.stringify(answer.body)}`);
  return answer.body;
}

function requestsOf(requests: FakeTrelloRequest[], method: string, path: string): FakeTrelloRequest[] {
  return requests.filter((r) => r.method === method && r.path === path);
}

describe("Trello through the test host", () => {
  it("connects, reads, writes and moves the active card when a build starts", async () => {
    trello = await startFakeTrello();
    keyring = await privateKeyring();
    folder = realpathSync(mkdtempSync(join(tmpdir(), "korvane-e2e-trello-")));
    host = await startTestHost(undefined, { env: { ...trello.env, ...keyring.env } });

    await ok("trello_set_api_key", { apiKey: FAKE_TRELLO_KEY });
    await ok("trello_authorize");
    const opened = (await host.control("opened", "GET")) as string[];
    expect(opened.at(-1)).toMatch(new RegExp(`^${trello.origin}/1/authorize\\?.*key=${FAKE_TRELLO_KEY}`));

    expect(await ok("trello_connect", { token: FAKE_TRELLO_TOKEN })).toMatchObject({
      connected: true,
      member: { fullName: "Ana Souza" },
    });
    expect(keyring.lookup("trello-token")).toBe(FAKE_TRELLO_TOKEN);

    const boards = (await ok("trello_boards")) as Array<{ id: string; name: string }>;
    expect(boards.map((b) => b.name)).toEqual(["Produto", "Pessoal"]);
    const boardId = boards[0].id;
    const board = (await ok("trello_board", { boardId })) as {
      lists: Array<{ id: string; name: string }>;
      cards: Array<{ id: string; name: string; idList: string }>;
    };
    expect(board.lists.map((l) => l.name)).toEqual(["A fazer", "Fazendo", "Revisão", "Concluído"]);
    const login = board.cards.find((c) => c.name === "Login com e-mail e senha")!;
    const detail = (await ok("trello_card_detail", { cardId: login.id })) as Record<string, unknown>;
    expect(detail).toMatchObject({
      comments: [{ authorName: "Bruno Lima", text: "Vamos começar por aqui." }],
      attachments: [{ name: "wireframe.txt", kind: "upload" }],
      checklists: [{ name: "Checklist", items: [{ name: "Formulário" }, { name: "Validação" }] }],
    });

    const [todo, doing, review] = board.lists;
    const created = (await ok("trello_create_card", {
      input: { boardId, listId: todo.id, name: "Sair da conta", desc: "Botão no menu", labelIds: [], checklist: ["Botão", ""] },
    })) as { card: { cardId: string }; checklist: string };
    expect(created.checklist).toBe("created");
    let model = await trello.model();
    expect(model.cards.find((c) => c.id === created.card.cardId)).toMatchObject({ name: "Sair da conta", idList: todo.id });
    expect(model.checklists.find((c) => c.idCard === created.card.cardId)?.checkItems.map((i) => i.name)).toEqual(["Botão"]);

    await ok("trello_move_card", { cardId: created.card.cardId, listId: doing.id, pos: 500 });
    const move = requestsOf(await trello.requests(), "PUT", `/1/cards/${created.card.cardId}`).at(-1)!;
    expect(new URLSearchParams(move.query).get("idList")).toBe(doing.id);
    expect(new URLSearchParams(move.query).get("pos")).toBe("500");

    // The automation: the project's board, a rule "run started → Revisão" and an active card.
    await ok("prefs_set", { key: `trello.board:${folder}`, value: { boardId } });
    await ok("prefs_set", { key: `trello.flow:${boardId}`, value: { rules: [{ command: "run", moment: "started", listId: review.id }] } });
    await ok("trello_active_card_set", {
      project: folder,
      card: { cardId: login.id, name: login.name, boardId, url: `${trello.origin}/c/${login.id}` },
    });
    writeFiles(folder, { ".spec/init/project-phases.md": "# Loja\n\n## Phase 1: Base\n- [ ] modelo\n" });
    await ok("core_request", { payload: { type: "run.start", project: folder, options: {} } });
    await until("o card ativo movido para Revisão", async () => {
      const card = (await trello!.model()).cards.find((c) => c.id === login.id);
      return card?.idList === review.id ? true : undefined;
    });
  });
});
