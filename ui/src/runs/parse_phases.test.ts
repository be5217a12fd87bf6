import { describe, expect, it } from "vitest";
import { parsePhases } from "./parse_phases";

describe("parsePhases", () => {
  it.each([
    ["no headings", "# Plano\n- [ ] solto\n", []],
    ["tasks of each phase, CRLF lines", "## Phase 1: Base \r\n- [ ] a\r\n* [x] b\r\n## Phase 2: Tela\r\n- [X] c\r\n", [
      { num: 1, title: "Base", tasks: 2 },
      { num: 2, title: "Tela", tasks: 1 },
    ]],
    ["another heading ends the phase", "## Phase 2: Login\n- [ ] a\n- [ ] b\n- [ ] c\n## Notas\n- [ ] d\n", [
      { num: 2, title: "Login", tasks: 3 },
    ]],
    ["lines that are not tasks", "## Phase 1: A\n- item\n-[ ] colado\n- [ ]sem espaço\n  - [ ] recuado\n### Sub\n- [ ] conta\n", [
      { num: 1, title: "A", tasks: 1 },
    ]],
    ["headings that are not phases", "##Phase 1: junto\n## Fase 1: outra língua\n## Phase x: sem número\n- [ ] a\n", []],
  ])("%s", (_name, text, phases) => {
    expect(parsePhases(text)).toEqual(phases);
  });
});
