import { beforeEach, describe, expect, it, vi } from "vitest";
import { act, fireEvent, render, renderHook, screen } from "@testing-library/react";
import { forwardRef, useEffect, useImperativeHandle, useRef } from "react";
import { FakeShell, settle } from "../test/fake_shell";
import { uiStore } from "../base/store";
import { docOf, useFileBuffer } from "./useFileBuffer";
import FileView from "./FileView";
import type { CodeEditorProps } from "./CodeEditor";
import type { FileContent } from "./file_content";

// The editor component stands in as a plain text field over the buffer's document.
vi.mock("./CodeEditor", () => ({
  default: forwardRef(function FakeEditor(props: CodeEditorProps, ref) {
    useImperativeHandle(ref, () => ({ view: () => null, openFind: () => undefined, reveal: () => undefined }));
    const area = useRef<HTMLTextAreaElement>(null);
    useEffect(() => {
      area.current!.value = props.doc.toString();
    }, [props.doc]);
    return (
      <textarea
        ref={area}
        aria-label={props.label}
        readOnly={props.readOnly}
        onChange={(event) => props.onChange(docOf(event.target.value))}
      />
    );
  }),
}));

const PATH = "/p/a.txt";
const content = (patch: Partial<FileContent> = {}): FileContent => ({
  text: "um\ndois",
  encoding: "utf8",
  eol: "crlf",
  finalNewline: true,
  mtime: 100,
  readonly: false,
  ...patch,
});

function host(read: FileContent) {
  const fake = new FakeShell().install();
  fake.answer("file_read", read).answer("file_watch", null).answer("file_unwatch", null);
  return fake;
}

beforeEach(() => uiStore.reset());

describe("the file buffer", () => {
  it("a read started during a save is dropped, so the saved text stays", async () => {
    const fake = host(content());
    const writes = fake.defer("file_write");
    const { result } = renderHook(() => useFileBuffer(PATH, "file:" + PATH));
    await act(() => settle());
    act(() => result.current.edit(docOf("um\ndois!")));
    act(() => result.current.save());
    const reads = fake.defer("file_read");
    act(() => result.current.reload());
    await act(async () => {
      writes[0].resolve(200);
      reads[0].resolve(content({ text: "velho", mtime: 150 }));
      await settle();
    });
    expect(result.current.currentDoc()!.toString()).toBe("um\ndois!");
    expect(result.current.content).toMatchObject({ text: "um\ndois!", mtime: 200, eol: "crlf", finalNewline: true });
    expect(result.current.dirty).toBe(false);
    expect(fake.callsOf("file_write")[0].args).toEqual({
      path: PATH,
      text: "um\ndois!",
      options: { encoding: "utf8", eol: "crlf", finalNewline: true },
    });
  });

  it("a text with mixed line endings is not written without an edit, and written with LF after one", async () => {
    const fake = host(content({ text: "a\r\nb\nc", eol: "lf" }));
    fake.answer("file_write", 300);
    const { result } = renderHook(() => useFileBuffer(PATH, "file:" + PATH));
    await act(() => settle());
    expect(result.current.dirty).toBe(false);
    act(() => result.current.save());
    expect(fake.callsOf("file_write")).toHaveLength(0);
    act(() => result.current.edit(docOf("a\nb\nc")));
    expect(result.current.dirty).toBe(true);
    await act(async () => {
      result.current.save();
      await settle();
    });
    expect(fake.callsOf("file_write").map((call) => (call.args as { text: string }).text)).toEqual(["a\nb\nc"]);
    expect(result.current.dirty).toBe(false);
  });

  it("typing back the saved text is clean again; the dirty mark follows in the store", async () => {
    host(content());
    const { result } = renderHook(() => useFileBuffer(PATH, "file:" + PATH));
    await act(() => settle());
    act(() => result.current.edit(docOf("um\ndoisx")));
    expect(uiStore.getState().editor.dirty.has(PATH)).toBe(true);
    act(() => result.current.edit(docOf("um\ndois")));
    expect(result.current.dirty).toBe(false);
    expect(uiStore.getState().editor.dirty.has(PATH)).toBe(false);
  });
});

describe("the file view", () => {
  async function view(read: FileContent) {
    const fake = host(read);
    render(<FileView path={PATH} identity={"file:" + PATH} />);
    await act(() => settle(20));
    return fake;
  }
  const changed = (fake: FakeShell, mtime: number | null) => act(() => fake.emit("main", "fs://changed", { path: PATH, mtime }));
  const banner = () => screen.queryByTestId("external-change");

  it("the save's echo shows no banner; outside changes do, with the choice to keep only when dirty", async () => {
    const fake = await view(content());
    fake.answer("file_write", 200);
    fireEvent.change(await screen.findByLabelText("Conteúdo de a.txt"), { target: { value: "um\ndois\ntrês" } });
    await act(async () => {
      fireEvent.click(screen.getByRole("button", { name: "Salvar" }));
      await settle();
    });
    changed(fake, 200);
    expect(banner()).toBeNull();

    changed(fake, 250);
    expect(banner()!.textContent).toContain("Este arquivo foi alterado fora do editor.");
    expect(banner()!.getAttribute("data-dirty")).toBe("false");
    expect(screen.queryByRole("button", { name: "Manter minha versão" })).toBeNull();

    fireEvent.change(screen.getByLabelText("Conteúdo de a.txt"), { target: { value: "meu" } });
    expect(banner()!.textContent).toContain("Este arquivo foi alterado fora do editor e você tem alterações não salvas.");
    fireEvent.click(screen.getByRole("button", { name: "Manter minha versão" }));
    expect(banner()).toBeNull();
    expect((screen.getByLabelText("Conteúdo de a.txt") as HTMLTextAreaElement).value).toBe("meu");

    changed(fake, null);
    expect(banner()!.textContent).toContain("Este arquivo foi removido do disco.");
  });

  it("an echo that arrives before the save's answer is still the save's own", async () => {
    const fake = await view(content());
    const writes = fake.defer("file_write");
    fireEvent.change(await screen.findByLabelText("Conteúdo de a.txt"), { target: { value: "x" } });
    fireEvent.click(screen.getByRole("button", { name: "Salvar" }));
    changed(fake, 200);
    await act(async () => {
      writes[0].resolve(200);
      await settle();
    });
    expect(banner()).toBeNull();
  });

  it("a binary file opens read-only with its reason, and cannot be saved", async () => {
    await view(content({ encoding: "binary", readonly: true, text: "\uFFFD" }));
    expect(screen.getByText("Somente leitura: o arquivo não pôde ser decodificado como UTF-8")).toBeTruthy();
    const save = screen.getByRole("button", { name: "Salvar" });
    expect(save.getAttribute("aria-disabled")).toBe("true");
    expect(save.getAttribute("title")).toBe("arquivo somente leitura");
    expect(screen.getByLabelText("Conteúdo de a.txt").closest("[data-readonly]")!.getAttribute("data-readonly")).toBe("true");
  });
});
