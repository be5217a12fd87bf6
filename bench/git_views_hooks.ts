// What the git-views benchmark puts on the page before the interface loads: the time each git
// answer reaches the page, and the time of the first frame painted once a condition holds.

interface Answer {
  command: string;
  at: number;
}

declare global {
  interface Window {
    gitBench: { answers: Answer[]; raw: boolean };
    paintedWhen(check: () => boolean): Promise<number>;
  }
}

const TIMED = /\/ipc\/(git_status|git_log|git_branches|git_diff)\b/;
window.gitBench = { answers: [], raw: false };
const plainFetch = window.fetch.bind(window);
window.fetch = async (input, init) => {
  const response = await plainFetch(input, init);
  const url = typeof input === "string" ? input : input instanceof URL ? input.href : input.url;
  const timed = TIMED.exec(url);
  if (!timed || window.gitBench.raw) return response;
  const body = await response.arrayBuffer();
  // The page's answer is the copy: the time is taken once it is made, so copying it is not counted as the page's.
  const answer = new Response(body, { status: response.status, statusText: response.statusText, headers: response.headers });
  window.gitBench.answers.push({ command: timed[1], at: performance.now() });
  return answer;
};

/** The time just after the first frame painted once the check holds. */
window.paintedWhen = (check) =>
  new Promise((resolve) => {
    const frame = () => {
      if (!check()) return requestAnimationFrame(frame);
      const channel = new MessageChannel();
      channel.port1.onmessage = () => resolve(performance.now());
      channel.port2.postMessage(0);
    };
    requestAnimationFrame(frame);
  });
