// The conversation log in Chromium, each figure beside a bare baseline in the same page and run
// (the same texts as text nodes in a scrolling div): 5 000 events set at once as a history read
// does, until painted at the end (at most 1.5x), and 2 000 300-byte messages streamed one task
// each at the 5 000-event cap, until the last is painted (at most 4x, no task over 50 ms).
// Bundled and run by scripts/run-bench; the page is conversation_log_page.tsx.
import { join } from "node:path";
import { reportRatio, withBenchPage } from "./bench_page";
import { printFigure } from "./bench_figure";

const root = process.env.KORVANE_ROOT ?? process.cwd();
const PAGE_SCRIPT = process.env.KORVANE_BENCH_PAGE_SCRIPT!;
const SESSION = "bench-session";
const PROJECT = "/home/ana/loja";
const LOAD_EVENTS = 5_000;
const STREAM_MESSAGES = 2_000;

/** A Markdown text of about 300 bytes; every 20th holds a code block. */
function markdown(index: number): string {
  const body = `**Passo ${index}.** Ajustei o módulo de pagamentos para validar o valor antes de cobrar; veja \`cobrar()\` em _src/pagamentos_. `;
  const text = index % 20 === 0 ? `${body}\n\n\`\`\`ts\nexport const taxa${index} = (valor: number) => valor * 0.02;\n\`\`\`\n` : body;
  return text.padEnd(300, " ·").slice(0, 300);
}

function historyEvents(): { events: unknown[]; last: string } {
  const events: unknown[] = [];
  let last = "";
  for (let index = 0; events.length < LOAD_EVENTS; index += 1) {
    const base = { sessionId: SESSION, project: PROJECT };
    if (index % 10 === 3) {
      for (let tool = 0; tool < 3; tool += 1) events.push({ ...base, type: "tool.use", name: tool === 2 ? "Bash" : "Read", input_summary: `src/arquivo_${index}_${tool}.ts` });
    } else if (index % 25 === 7) {
      events.push({ ...base, type: "user.message", text: `Pode revisar o passo ${index}?` });
    } else {
      last = `fim-${index}`;
      events.push({ ...base, type: "message.text", text: `${markdown(index)} ${last}` });
    }
  }
  return { events: events.slice(0, LOAD_EVENTS), last };
}

const styleSheets = [join(root, "ui/src/styles/conversations.css")];
let ok = true;

await withBenchPage(PAGE_SCRIPT, styleSheets, async (page) => {
  const { events, last } = historyEvents();
  const texts = events.map((event) => String((event as { text?: string; input_summary?: string }).text ?? (event as { input_summary?: string }).input_summary));
  const app = await page.evaluate(({ events, last }) => window.appLoad(events, last), { events, last });
  const bare = await page.evaluate((texts) => window.bareLoad(texts), texts);
  console.log(`carga de ${LOAD_EVENTS} eventos: interface ${app.toFixed(1)} ms, base ${bare.toFixed(1)} ms`);
  ok = reportRatio("conversa: carga do histórico, interface / base", app / bare, 1.5) && ok;

  const stream = Array.from({ length: STREAM_MESSAGES }, (_, index) => `${markdown(index + 1)} ultima-${index}`);
  const appStream = await page.evaluate((texts) => window.appStream(texts, `ultima-${texts.length - 1}`), stream);
  const bareStream = await page.evaluate((texts) => window.bareStream(texts), stream);
  console.log(`fluxo de ${STREAM_MESSAGES} mensagens: interface ${appStream.ms.toFixed(1)} ms (tarefa mais longa ${appStream.longest.toFixed(0)} ms), base ${bareStream.ms.toFixed(1)} ms`);
  ok = reportRatio("conversa: fluxo no limite, interface / base", appStream.ms / bareStream.ms, 4) && ok;
  const tasksOk = appStream.longest <= 50;
  console.log(`conversa: tarefa mais longa no fluxo ${appStream.longest.toFixed(0)} ms (meta <= 50 ms) ${tasksOk ? "ok" : "FORA DA META"}`);
  printFigure("conversa: tarefa mais longa no fluxo", appStream.longest, "ms", "<= 50");
  ok = tasksOk && ok;
});
if (!ok) process.exitCode = 1;
