import { afterEach, describe, expect, it, vi } from "vitest";
import { FakeShell, settle } from "../test/fake_shell";
import {
  copyText,
  errorCode,
  errorText,
  listenOwnWindow,
  logToBackend,
  onFileDrop,
  pickFile,
  pickFiles,
  pickFolder,
  readClipboardImage,
  subscribeUntilTeardown,
} from "./adapter";

describe("errorText and errorCode", () => {
  it.each([
    ["a text", "pasta `x` não existe", "pasta `x` não existe", null],
    ["a coded text", "no_active_card: nenhum card ativo", "no_active_card: nenhum card ativo", "no_active_card"],
    ["an error object", new Error("write_failed: disco cheio"), "write_failed: disco cheio", "write_failed"],
    ["a number", 42, "42", null],
    ["null", null, "null", null],
    ["a code with digits", "http2: falhou", "http2: falhou", null],
    ["an upper-case code", "Erro: falhou", "Erro: falhou", null],
    ["a leading colon", ": nada", ": nada", null],
    ["a plain object", { code: 1 }, '{"code":1}', null],
  ])("%s", (_name, error, text, code) => {
    expect(errorText(error)).toBe(text);
    expect(errorCode(error)).toBe(code);
  });
});

describe("listeners", () => {
  it("a registration that completes after teardown is removed at once and never fires", async () => {
    const shell = new FakeShell().holdListens().install();
    const handler = vi.fn();
    const teardown = subscribeUntilTeardown(() => listenOwnWindow("core://down", handler));
    teardown();
    shell.completeListens();
    await settle();
    shell.emit("main", "core://down", { code: 1 });
    expect(handler).not.toHaveBeenCalled();
    expect(shell.listenerCount("core://down")).toBe(0);
  });

  it("a live listener hears events of its own window only and stops at teardown", async () => {
    const shell = new FakeShell("project-abc").install();
    const handler = vi.fn();
    const teardown = subscribeUntilTeardown(() => listenOwnWindow("fs://changed", handler));
    await settle();
    shell.emit("main", "fs://changed", { path: "/a" });
    shell.emit("project-abc", "fs://changed", { path: "/b" });
    shell.emit("*", "fs://changed", { path: "/c" });
    teardown();
    shell.emit("project-abc", "fs://changed", { path: "/d" });
    expect(handler.mock.calls.map(([payload]) => payload)).toEqual([{ path: "/b" }, { path: "/c" }]);
  });

  it("a file drop hands over the paths and position of the drop", async () => {
    const shell = new FakeShell().install();
    const handler = vi.fn();
    await onFileDrop(handler);
    shell.emit("main", "shell://drag-drop", { paths: ["/a.png", 3], position: { x: 10, y: 20 } });
    expect(handler).toHaveBeenCalledWith(["/a.png"], { x: 10, y: 20 });
  });
});

describe("dialogs", () => {
  it("pickFile passes one filter for a list of extensions and none for an empty list", async () => {
    const shell = new FakeShell().install();
    shell.queueDialog("/p/plan.md").queueDialog(null);
    expect(await pickFile("Documento", "/p", ["md", "txt"])).toBe("/p/plan.md");
    expect(await pickFile("Documento", undefined, [])).toBeNull();
    const [first, second] = shell.callsOf("open_dialog").map((call) => call.args);
    expect(first).toEqual({
      title: "Documento",
      multiple: false,
      directory: false,
      defaultPath: "/p",
      filters: [{ name: "md, txt", extensions: ["md", "txt"] }],
    });
    expect(second).toEqual({ title: "Documento", multiple: false, directory: false });
  });

  it.each([
    ["one path", "/a", ["/a"]],
    ["a list", ["/a", "/b"], ["/a", "/b"]],
    ["a cancel", null, []],
  ])("pickFiles answered with %s", async (_name, answer, expected) => {
    new FakeShell().install().queueDialog(answer);
    expect(await pickFiles("Anexos")).toEqual(expected);
  });

  it("pickFolder asks for one folder and takes only a single path", async () => {
    const shell = new FakeShell().install();
    shell.queueDialog(["/a", "/b"]);
    expect(await pickFolder("Abrir pasta do projeto")).toBeNull();
    expect(shell.callsOf("open_dialog")[0].args).toEqual({
      title: "Abrir pasta do projeto",
      multiple: false,
      directory: true,
    });
  });
});

describe("clipboard and log", () => {
  afterEach(() => vi.unstubAllGlobals());

  it("copyText without a clipboard writer answers false", async () => {
    vi.stubGlobal("navigator", { clipboard: undefined });
    expect(await copyText("x")).toBe(false);
  });

  it("copyText whose write fails answers false", async () => {
    vi.stubGlobal("navigator", { clipboard: { writeText: () => Promise.reject(new Error("negado")) } });
    expect(await copyText("x")).toBe(false);
  });

  it.each([
    ["an empty image", { width: 0, height: 0, rgba: "" }],
    ["zero width", { width: 0, height: 2, rgba: "AAAAAA==" }],
    ["no bytes", { width: 1, height: 1, rgba: "" }],
    ["nothing", null],
  ])("readClipboardImage with %s yields null", async (_name, answer) => {
    new FakeShell().install().answer("clipboard_read_image", answer);
    expect(await readClipboardImage()).toBeNull();
  });

  it("readClipboardImage decodes the RGBA bytes and yields null on a refusal", async () => {
    const shell = new FakeShell().install();
    shell.answer("clipboard_read_image", { width: 1, height: 1, rgba: btoa("\x01\x02\x03\xff") });
    expect(await readClipboardImage()).toEqual({ width: 1, height: 1, rgba: new Uint8Array([1, 2, 3, 255]) });
    shell.fail("clipboard_read_image", "Command clipboard read image not allowed by ACL");
    expect(await readClipboardImage()).toBeNull();
  });

  it("a failing gui_log leaves no trace", async () => {
    const shell = new FakeShell().install().fail("gui_log", "log indisponível");
    const unhandled = vi.fn();
    process.on("unhandledRejection", unhandled);
    logToBackend("linha");
    await settle();
    process.off("unhandledRejection", unhandled);
    expect(shell.callsOf("gui_log")[0].args).toEqual({ message: "linha" });
    expect(unhandled).not.toHaveBeenCalled();
  });
});
