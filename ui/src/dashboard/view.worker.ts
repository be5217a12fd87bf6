// The dashboard's view worker: reads the answers itself where the host allows it (else decodes the
// bytes the page hands over as they arrive), parses them and builds the views from them, so
// neither the reading, the parsing nor the build holds up the page.
import { ViewBuilder } from "./view_builder";
import type { WorkerReply, WorkerRequest } from "./view_host";

const scope = self as unknown as {
  onmessage: ((event: MessageEvent<WorkerRequest>) => void) | null;
  postMessage(message: WorkerReply): void;
};
const builder = new ViewBuilder();

scope.onmessage = (event) => {
  const { id, call } = event.data;
  void builder.answer(call).then((answer) => {
    if (answer) scope.postMessage({ id, answer });
  });
};
scope.postMessage({ ready: true });
