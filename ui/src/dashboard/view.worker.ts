// The dashboard's view worker: decodes and parses the answers' bytes the page hands over as they
// arrive, and builds the views from them, so neither the parsing nor the build holds up the page.
import { ViewBuilder } from "./view_builder";
import type { WorkerReply, WorkerRequest } from "./view_host";

const scope = self as unknown as {
  onmessage: ((event: MessageEvent<WorkerRequest>) => void) | null;
  postMessage(message: WorkerReply): void;
};
const builder = new ViewBuilder();

scope.onmessage = (event) => {
  const answer = builder.answer(event.data.call);
  if (answer) scope.postMessage({ id: event.data.id, answer });
};
scope.postMessage({ ready: true });
