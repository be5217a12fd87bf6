// The phases of a phases document: "## Phase N: title" headings, each followed by its
// check-box tasks. Any other second-level heading closes the phase it follows.

export interface DocumentPhase {
  num: number;
  title: string;
  /** The check-box lines ("- [ ] …", "* [x] …") under the heading. */
  tasks: number;
}

const PHASE_HEADING = /^##[ \t]+Phase[ \t]+(\d+):(.*)$/;
const OTHER_HEADING = /^##[ \t]/;
const TASK_LINE = /^[-*][ \t]+\[[ xX]\][ \t]/;

export function parsePhases(text: string): DocumentPhase[] {
  const phases: DocumentPhase[] = [];
  let current: DocumentPhase | null = null;
  for (const line of text.split(/\r?\n/)) {
    const heading = PHASE_HEADING.exec(line);
    if (heading) {
      current = { num: Number(heading[1]), title: heading[2].trim(), tasks: 0 };
      phases.push(current);
    } else if (OTHER_HEADING.test(line)) {
      current = null;
    } else if (current && TASK_LINE.test(line)) {
      current.tasks += 1;
    }
  }
  return phases;
}
