// Starts the dashboard's view worker from the interface's own origin, so the page's script policy
// (`script-src 'self'`) admits it.
export function startViewWorker(): Worker {
  return new Worker(new URL("./view.worker.ts", import.meta.url), { type: "module", name: "painel" });
}
