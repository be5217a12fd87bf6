// A command call written out as a plain request, so a worker of the page can send it itself and
// read the answer where it is used: the answer's bytes then never pass through the page's thread.
import { readIpcStream } from "./ipc_answer";

export interface CommandRequest {
  /** Absolute address of the command. */
  url: string;
  headers: Record<string, string>;
  /** The arguments as JSON text. */
  body: string;
}

/** Sends the request; answers its result's JSON text as a stream of bytes, or rejects with the error value. */
export async function openCommandStream(request: CommandRequest, signal?: AbortSignal): Promise<ReadableStream<Uint8Array>> {
  const response = await fetch(request.url, { method: "POST", headers: request.headers, body: request.body, signal });
  return readIpcStream(response);
}
