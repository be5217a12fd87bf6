import { beforeEach, describe, expect, it } from "vitest";
import { uiStore } from "../base/store";
import { FakeShell, settle, type Deferred } from "../test/fake_shell";
import { createNewCardFromPreview, editNewCardPreview, newCardFlow, onNewCardCoreEvent, previewEdits, startNewCardFlow } from "./new_card_actions";
import { sampleBoard } from "./test_board";

let fake: FakeShell;
const block = (body: object) => `Proposta:\n\`\`\`trello-card\n${JSON.stringify(body)}\n\`\`\``;

function startSessionFlow() {
  startNewCardFlow("/p");
  uiStore.setSlice("trelloNewCard", (slice) => ({ byProject: { "/p": { ...slice.byProject["/p"], phase: "starting" as const } } }));
  onNewCardCoreEvent({ type: "session.started", project: "/p", command: "chat", session_id: "core-1", sessionId: "app-1" });
}

beforeEach(() => {
  uiStore.reset();
  uiStore.setSlice("project", { current: { path: "/p", hasGit: true } });
  const board = sampleBoard();
  board.lists = [{ id: "later", name: "Depois", pos: 9 }, ...board.lists];
  uiStore.setSlice("trello", { connected: true, selectedBoardId: "b1", boards: [{ id: "b1", name: "Produto", url: "" }], board });
  fake = new FakeShell().install();
});

describe("new card with the assistant", () => {
  it("a valid block makes the preview on the lowest list; labels match once read; a later block keeps the chosen list", async () => {
    fake.answer("trello_board_labels", [{ id: "l1", name: "backend", color: "green" }]);
    startSessionFlow();
    expect(newCardFlow("/p")!.phase).toBe("session");
    onNewCardCoreEvent({ type: "message.text", project: "/p", text: block({ name: "Login", checklist: ["a", " ", "b"], labels: ["Backend", "Infra"] }) });
    expect(newCardFlow("/p")!.preview).toEqual({ name: "Login", desc: "", checklist: ["a", "b"], llmLabels: ["Backend", "Infra"], selectedLabelIds: [], listId: "todo" });
    await settle();
    expect(newCardFlow("/p")!.preview!.selectedLabelIds).toEqual(["l1"]);
    editNewCardPreview("/p", previewEdits.list("done"));
    editNewCardPreview("/p", previewEdits.list("nowhere"));
    editNewCardPreview("/p", previewEdits.name("Editado"));
    onNewCardCoreEvent({ type: "message.text", project: "/p", text: "```trello-card\n[1]\n```" });
    expect(newCardFlow("/p")!.blockError).toBe("not_object");
    expect(newCardFlow("/p")!.preview!.name).toBe("Editado");
    onNewCardCoreEvent({ type: "message.text", project: "/p", text: block({ name: "Novo", desc: "d" }) });
    expect(newCardFlow("/p")!.preview).toMatchObject({ name: "Novo", desc: "d", checklist: [], listId: "done" });
    expect(newCardFlow("/p")!.blockError).toBeNull();
  });

  it("creating with the labels not read sends no label ids, and another session in the project ends the flow", async () => {
    const reads: Deferred[] = fake.defer("trello_board_labels");
    fake.answer("trello_create_card", { card: { cardId: "n1", listId: "todo", name: "Login", url: "https://trello.example/c/n1" }, checklist: "created" });
    fake.answer("trello_board", sampleBoard()).answer("trello_active_card_set", null);
    startSessionFlow();
    onNewCardCoreEvent({ type: "message.text", project: "/p", text: block({ name: "Login", checklist: ["x"], labels: ["backend"] }) });
    editNewCardPreview("/p", previewEdits.toggleLabel("l1"));
    await createNewCardFromPreview("/p");
    expect(fake.callsOf("trello_create_card")[0].args).toEqual({
      input: { boardId: "b1", listId: "todo", name: "Login", desc: "", labelIds: [], checklist: ["x"] },
    });
    expect(newCardFlow("/p")!.result!.card.cardId).toBe("n1");
    expect(reads).toHaveLength(1);
    onNewCardCoreEvent({ type: "session.started", project: "/p", command: "planning", session_id: "core-2", sessionId: "app-2" });
    expect(newCardFlow("/p")).toBeNull();
  });

  it("a blocked or failed start goes back to compose; an error of another project leaves it", () => {
    startNewCardFlow("/p");
    const starting = () => uiStore.setSlice("trelloNewCard", (slice) => ({ byProject: { "/p": { ...slice.byProject["/p"], phase: "starting" as const } } }));
    starting();
    onNewCardCoreEvent({ type: "session.blocked", project: "/p" });
    expect(newCardFlow("/p")!.phase).toBe("compose");
    starting();
    onNewCardCoreEvent({ type: "error", context: "session", project: "/outro" });
    expect(newCardFlow("/p")!.phase).toBe("starting");
    onNewCardCoreEvent({ type: "error", context: "session" });
    expect(newCardFlow("/p")!.phase).toBe("compose");
  });
});
