import { act, renderHook } from "@testing-library/react";
import type { ClipboardEvent } from "react";
import { beforeEach, describe, expect, it } from "vitest";
import { FakeShell } from "../test/fake_shell";
import { headerText, useComposerAttachments } from "./useComposerAttachments";

let fake: FakeShell;

function paste(file: File | null, text = ""): ClipboardEvent {
  const files = file ? [file] : [];
  let prevented = false;
  return {
    nativeEvent: {
      clipboardData: {
        items: files.map((item) => ({ kind: "file", type: item.type, getAsFile: () => item })),
        files,
      },
    },
    clipboardData: { getData: () => text },
    preventDefault: () => (prevented = true),
    get defaultPrevented() {
      return prevented;
    },
  } as unknown as ClipboardEvent;
}


describe("useComposerAttachments", () => {
  beforeEach(() => {
    let saved = 0;
    fake = new FakeShell()
      .install()
      .answer("gui_log", null)
      .respond("attachments_save_paste", () => ({ name: `colado-${(saved += 1)}.png`, path: `/dados/anexos/lote/colado-${saved}.png` }))
      .respond("attachments_inspect", ({ path }) => {
        if (String(path).endsWith("pasta")) throw "not_a_file: é uma pasta";
        return { name: String(path).split("/").pop(), path, bytes: 3, image: String(path).endsWith(".png") };
      })
      .answer("attachments_preview", new Uint8Array([1, 2, 3]))
      .answer("clipboard_read_image", null);
  });

  it("uploads a pasted image with its name, reuses the batch id for a second paste and skips a path already there", async () => {
    const { result } = renderHook(() => useComposerAttachments({ enabled: true }));
    const image = new File([new Uint8Array([137, 80])], "tela ção.png", { type: "image/png" });
    await act(async () => result.current.onPaste(paste(image)));
    await act(async () => result.current.onPaste(paste(image)));
    const uploads = fake.callsOf("attachments_save_paste");
    expect(uploads).toHaveLength(2);
    expect(uploads[0].headers?.["x-korvane-suggested-name"]).toBe(headerText("tela ção.png"));
    expect(uploads[1].headers?.["x-korvane-attachments-id"]).toBe(uploads[0].headers?.["x-korvane-attachments-id"]);
    expect(headerText("tela ção.png")).not.toMatch(/[=+/]/);
    await act(() => result.current.attach(["/p/shot.png", "/p/shot.png", "/p/pasta"]));
    expect(result.current.items.map((item) => item.name)).toEqual(["colado-1.png", "colado-2.png", "shot.png"]);
    expect(result.current.message).toBe("pasta: é uma pasta — não anexado");
    expect(result.current.compose("")).toBe(
      "## Anexos\n- colado-1.png — /dados/anexos/lote/colado-1.png\n- colado-2.png — /dados/anexos/lote/colado-2.png\n- shot.png — /p/shot.png",
    );
  });

  it("reads the clipboard through the shell when the paste carries no image and no text", async () => {
    const { result } = renderHook(() => useComposerAttachments({ enabled: true }));
    await act(async () => result.current.onPaste(paste(null)));
    expect(fake.callsOf("clipboard_read_image")).toHaveLength(1);
    await act(async () => result.current.onPaste(paste(null, "texto")));
    expect(fake.callsOf("clipboard_read_image")).toHaveLength(1);
    expect(result.current.items).toEqual([]);
  });

  it("refuses a path holding a line break and keeps the given id after clear", async () => {
    const { result } = renderHook(() => useComposerAttachments({ enabled: true, givenId: "projeto-1" }));
    await act(() => result.current.attach(["/p/a\nb.png"]));
    expect(result.current.message).toBe("a\nb.png: não foi possível anexar");
    expect(fake.callsOf("attachments_inspect")).toHaveLength(0);
    act(() => result.current.clear());
    expect(result.current.attachmentsId).toBe("projeto-1");
  });
});
