// The dashboard's view worker: parses the datasets' bytes handed over by the page and builds the
// views from them, so neither the parsing nor the build holds up the page.
import { ViewBuilder } from "./view_builder";
import type { WorkerReply, WorkerRequest } from "./view_host";

const scope = self as unknown as {
  onmessage: ((event: MessageEvent<WorkerRequest>) => void) | null;
  postMessage(message: WorkerReply): void;
};
const builder = new ViewBuilder();

scope.onmessage = (event) => scope.postMessage({ id: event.data.id, answer: builder.answer(event.data.call) });
scope.postMessage({ ready: true });
