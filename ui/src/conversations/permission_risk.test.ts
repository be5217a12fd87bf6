import { describe, expect, it } from "vitest";
import { classifyPermission, type Risk } from "./permission_risk";
import { splitShellSegments } from "./shell_segments";

const bash = (command: string, test: string | null = null) => classifyPermission("Bash", command, test);

describe("splitShellSegments", () => {
  it.each([
    { text: "a; b\nc | d", segments: ["a", "b", "c", "d"] },
    { text: "a && b || c", segments: ["a", "b", "c"] },
    { text: "a & b", segments: ["a", "b"] },
    { text: "cat a 2>&1 &>x", segments: ["cat a 2>&1 &>x"] },
    { text: 'echo "a; rm b"', segments: ['echo "a; rm b"'] },
    { text: "echo 'a | b' ; ls", segments: ["echo 'a | b'", "ls"] },
    { text: "echo a\\;b", segments: ["echo a\\;b"] },
    { text: "echo $(rm x; ls) && ls", segments: ["echo $(rm x; ls)", "ls"] },
    { text: "echo `a; b`", segments: ["echo `a; b`"] },
    { text: " ;; ", segments: [] },
  ])("splits $text", ({ text, segments }) => {
    expect(splitShellSegments(text)).toEqual(segments);
  });
});

describe("classifyPermission", () => {
  it.each<{ name: string; tool?: string; input: string; test?: string; phrase: string; risk: Risk }>([
    { name: "a read tool", tool: "Read", input: "a.ts", phrase: "readFiles", risk: "readonly" },
    { name: "an edit tool names the path", tool: "Edit", input: " src/a.ts ", phrase: "edit", risk: "writes" },
    { name: "the web", tool: "WebFetch", input: "https://x", phrase: "network", risk: "network" },
    { name: "another tool", tool: "Task", input: "x", phrase: "tool", risk: "unknown" },
    { name: "a delete beside the tests", input: "rm -rf build && npm test", phrase: "delete", risk: "deletes" },
    { name: "a redirection to a file", input: "echo hi > notes.txt", phrase: "files", risk: "writes" },
    { name: "errors to /dev/null", input: "ls 2>/dev/null", phrase: "readFiles", risk: "readonly" },
    { name: "a path that only starts with /dev/null", input: "ls >/dev/null.txt", phrase: "files", risk: "writes" },
    { name: "a descriptor duplication", input: "cat a 2>&1", phrase: "readFiles", risk: "readonly" },
    { name: "a quoted separator", input: 'echo "a; rm b"', phrase: "readFiles", risk: "readonly" },
    { name: "a forced push", input: "git push --force-with-lease", phrase: "delete", risk: "deletes" },
    { name: "a plain push", input: "git push origin main", phrase: "network", risk: "network" },
    { name: "a + refspec", input: "git push origin +main", phrase: "delete", risk: "deletes" },
    { name: "a : refspec", input: "git push origin :old", phrase: "delete", risk: "deletes" },
    { name: "push --delete", input: "git push --delete origin x", phrase: "delete", risk: "deletes" },
    { name: "push -d", input: "git push -d origin x", phrase: "delete", risk: "deletes" },
    { name: "push --mirror", input: "git push --mirror", phrase: "delete", risk: "deletes" },
    { name: "push --prune", input: "git push --prune origin", phrase: "delete", risk: "deletes" },
    { name: "git with a global option", input: "git -C repo push -f", phrase: "delete", risk: "deletes" },
    { name: "git branch alone", input: "git branch", phrase: "history", risk: "readonly" },
    { name: "git branch with arguments", input: "git branch x", phrase: "terminal", risk: "unknown" },
    { name: "a hard reset", input: "git reset --hard", phrase: "delete", risk: "deletes" },
    { name: "a commit", input: "git commit -m x", phrase: "versions", risk: "writes" },
    { name: "a harmless substitution", input: "echo $(curl x)", phrase: "terminal", risk: "unknown" },
    { name: "a deleting substitution", input: "echo $(rm -rf x)", phrase: "delete", risk: "deletes" },
    { name: "a deleting process substitution", input: "cat <(rm -rf x)", phrase: "delete", risk: "deletes" },
    { name: "an output process substitution", input: "ls >(shred f)", phrase: "delete", risk: "deletes" },
    { name: "a deleting backquote", input: "echo `rm x`", phrase: "delete", risk: "deletes" },
    { name: "a long cat", input: `cat ${"a".repeat(246)}`, phrase: "terminal", risk: "unknown" },
    { name: "the project's tests", input: "make check", test: "make check", phrase: "tests", risk: "writes" },
    { name: "the project's tests with arguments", input: "make check -j2", test: "make check", phrase: "tests", risk: "writes" },
    { name: "make alone", input: "make check", phrase: "terminal", risk: "unknown" },
    { name: "npm test by its program", input: "npm test -- --ci", phrase: "tests", risk: "writes" },
    { name: "sed in place", input: "sed -i s/a/b/ f", phrase: "files", risk: "writes" },
    { name: "another sed", input: "sed s/a/b/ f", phrase: "terminal", risk: "unknown" },
    { name: "find -delete", input: "find . -delete", phrase: "delete", risk: "deletes" },
    { name: "find -exec", input: "find . -exec ls {} ;", phrase: "terminal", risk: "unknown" },
    { name: "an absolute program path", input: "/usr/bin/curl x", phrase: "network", risk: "network" },
    { name: "nothing", input: "   ", phrase: "terminal", risk: "unknown" },
  ])("$name", ({ tool = "Bash", input, test = null, phrase, risk }) => {
    expect(classifyPermission(tool, input, test)).toMatchObject({ phrase, risk });
  });

  const programs = ["rm -rf x", "curl x", "touch f", "ls", "git push -f", "npm install"];
  const wrappers = [
    (p: string) => `echo $(${p})`,
    (p: string) => `echo \`${p}\``,
    (p: string) => `cat <(${p})`,
    (p: string) => `ls; ${p}`,
    (p: string) => `ls && ${p}`,
    (p: string) => `ls | ${p}`,
    (p: string) => `ls\n${p}`,
    (p: string) => `echo $(echo $(${p}))`,
  ];
  it("never scores a program inside a substitution or after a separator below itself alone", () => {
    const order = ["readonly", "writes", "network", "unknown", "deletes"];
    for (const program of programs) {
      const alone = order.indexOf(bash(program).risk);
      for (const wrap of wrappers) {
        const command = wrap(program);
        expect(order.indexOf(bash(command).risk), command).toBeGreaterThanOrEqual(alone);
      }
    }
  });
});
