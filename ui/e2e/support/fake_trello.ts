// Starts korvane-fake-trello (a Trello stand-in over HTTPS on loopback, with a board model) for a
// test, and talks to its control routes. `env` points a test host at it.
import { spawnSync } from "node:child_process";
import { mkdtempSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { startTestProgram, httpsText } from "./test_program";
import { besideTestHost } from "./testhost";

/** The credentials the fake accepts unless a test changes them. */
export const FAKE_TRELLO_KEY = "0123456789abcdef0123456789abcdef";
export const FAKE_TRELLO_TOKEN = "fake-trello-token-0123456789abcdef";
/** A token that reads but whose writes answer 401. */
export const FAKE_TRELLO_READ_ONLY_TOKEN = "fake-trello-read-only-token";

export interface FakeTrelloRequest {
  method: string;
  path: string;
  /** As sent, without "?". */
  query: string;
  /** The decoded form body. */
  form: Record<string, string>;
  authorized: boolean;
}

interface Named {
  id: string;
  name: string;
}

export interface FakeTrelloModel {
  member: Named & { username: string; fullName: string };
  boards: Array<Named & { url: string }>;
  lists: Array<Named & { idBoard: string; pos: number; closed: boolean }>;
  cards: Array<Named & { idBoard: string; idList: string; pos: number; desc: string; url: string; idLabels: string[] }>;
  labels: Array<Named & { idBoard: string; color: string | null }>;
  checklists: Array<Named & { idCard: string; checkItems: Named[] }>;
  actions: Array<{ id: string; type: string; date: string; idBoard: string; data: Record<string, unknown> }>;
}

export interface FakeTrelloScript {
  method: "GET" | "POST" | "PUT" | "DELETE";
  /** The request path with its /1 prefix, without query ("/1/cards/<id>"). */
  path: string;
  status: number;
  body?: string;
  headers?: Record<string, string>;
  delayMs?: number;
}

export interface FakeTrello {
  origin: string;
  /** KORVANE_TEST_TRELLO_API, _WEB and _CA for `startTestHost`'s `env`. */
  env: Record<string, string>;
  requests(): Promise<FakeTrelloRequest[]>;
  model(): Promise<FakeTrelloModel>;
  /** The next request of that method and path gets this answer instead of the model's. */
  next(script: FakeTrelloScript): Promise<void>;
  comment(cardId: string, text: string, fullName?: string): Promise<void>;
  /** A past move on the board's history (`type` createCard or updateCard). */
  pastMove(move: { boardId: string; cardId: string; type: string; listId: string; listBeforeId?: string; date: string }): Promise<void>;
  reset(): Promise<void>;
  stop(): Promise<void>;
}

export async function startFakeTrello(): Promise<FakeTrello> {
  const folder = mkdtempSync(join(tmpdir(), "korvane-fake-trello-"));
  const made = spawnSync(besideTestHost("korvane-test-certs"), [folder], { timeout: 30_000 });
  if (made.status !== 0) throw new Error(`korvane-test-certs falhou: ${made.stderr}`);
  const ca = readFileSync(join(folder, "ca.pem"));
  const program = await startTestProgram(
    besideTestHost("korvane-fake-trello"),
    ["--cert", join(folder, "server.pem"), "--key", join(folder, "server-key.pem")],
    "KORVANE_FAKE_TRELLO_READY",
  );
  const origin = program.ready;
  const control = async (method: "GET" | "POST", path: string, body?: unknown) => {
    const text = await httpsText(`${origin}/__control/${path}`, ca, method, body);
    return text === "" ? null : (JSON.parse(text) as unknown);
  };

  return {
    origin,
    env: {
      KORVANE_TEST_TRELLO_API: `${origin}/1`,
      KORVANE_TEST_TRELLO_WEB: origin,
      KORVANE_TEST_TRELLO_CA: join(folder, "ca.pem"),
    },
    requests: async () => (await control("GET", "requests")) as FakeTrelloRequest[],
    model: async () => (await control("GET", "model")) as FakeTrelloModel,
    next: async (script) => void (await control("POST", "next", script)),
    comment: async (cardId, text, fullName) => void (await control("POST", "comment", { cardId, text, fullName })),
    pastMove: async (move) => void (await control("POST", "action", move)),
    reset: async () => void (await control("POST", "reset")),
    async stop() {
      await program.stop();
      rmSync(folder, { recursive: true, force: true });
    },
  };
}
