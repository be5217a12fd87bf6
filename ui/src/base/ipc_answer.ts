// How an HTTP answer of the ipc protocol reads: 200 with the result (JSON, or bytes), 400/404 with
// the error value. Used by the host bridge and by a worker that calls a command itself.

/** The result of an answer: parsed JSON or the raw bytes; a failure rejects with the error value. */
export async function readIpcAnswer(response: Response): Promise<unknown> {
  if (!response.ok) return rejectIpcAnswer(response);
  if ((response.headers.get("Content-Type") ?? "").startsWith("application/octet-stream")) {
    return new Uint8Array(await response.arrayBuffer());
  }
  const text = await response.text();
  return text === "" ? null : JSON.parse(text);
}

/** The body of a 200 answer as it arrives; a failure rejects as in `readIpcAnswer`. */
export async function readIpcStream(response: Response): Promise<ReadableStream<Uint8Array>> {
  if (!response.ok) return rejectIpcAnswer(response);
  return response.body ?? new ReadableStream({ start: (controller) => controller.close() });
}

async function rejectIpcAnswer(response: Response): Promise<never> {
  const text = await response.text();
  if ((response.headers.get("Content-Type") ?? "").startsWith("application/json")) {
    throw JSON.parse(text);
  }
  throw text || `HTTP ${response.status}`;
}
