// The attachments tray of a composer: pasted images uploaded into the attachments folder of the
// batch, files referenced by path, refusals by name, and the text that lists them.
import { useCallback, useEffect, useRef, useState, type ClipboardEvent } from "react";
import { errorCode, invokeCommand, invokeRaw, logToBackend, pastedImageFile, pickFiles, readClipboardImage, type ClipboardImage } from "../base/adapter";
import { translate } from "../base/translate";
import { attachablePath, composeWithAttachments } from "./compose_attachments";

export interface TrayItem {
  name: string;
  path: string;
  image: boolean;
  previewUrl?: string;
}

export interface ComposerAttachments {
  items: TrayItem[];
  message: string | null;
  attachmentsId: string | null;
  onPaste: (event: ClipboardEvent) => void;
  pick: () => Promise<void>;
  attach: (paths: readonly string[]) => Promise<void>;
  remove: (path: string) => void;
  clear: () => void;
  compose: (text: string) => string;
}

interface Options {
  enabled: boolean;
  /** The id of the batch when the owner keeps one (the project's, for the reply composer). */
  givenId?: string | null;
  /** Told of an id made here, so the owner can keep it. */
  onIdMade?: (id: string) => void;
}

/** A new attachments id: a random UUID, else 32 lower-case hexadecimal characters. */
export function newAttachmentsId(): string {
  if (typeof crypto.randomUUID === "function") return crypto.randomUUID();
  const bytes = crypto.getRandomValues(new Uint8Array(16));
  return Array.from(bytes, (byte) => byte.toString(16).padStart(2, "0")).join("");
}

/** Base64url without padding of a text's UTF-8 bytes, as the attachments headers carry it. */
export function headerText(text: string): string {
  let binary = "";
  for (const byte of new TextEncoder().encode(text)) binary += String.fromCharCode(byte);
  return btoa(binary).replace(/\+/g, "-").replace(/\//g, "_").replace(/=+$/, "");
}

/** Sends image bytes into the batch's folder; answers the stored file's name and path. */
export function uploadAttachment(attachmentsId: string, bytes: Blob, name: string | null): Promise<{ name: string; path: string }> {
  const headers: Record<string, string> = { "x-korvane-attachments-id": headerText(attachmentsId) };
  if (name && name.trim() !== "") headers["x-korvane-suggested-name"] = headerText(name);
  return invokeRaw("attachments_save_paste", bytes, headers);
}

/** The refusal text of a file that could not be attached, by the error's code. */
export function refusalText(name: string, error: unknown): string {
  const code = errorCode(error);
  if (code === "too_large") return translate("conv.tray.tooLarge", { name });
  if (code === "not_a_file") return translate("conv.tray.folder", { name });
  return translate("conv.tray.failed", { name });
}

const PREVIEW_TYPES: Record<string, string> = { png: "image/png", jpg: "image/jpeg", jpeg: "image/jpeg", gif: "image/gif", webp: "image/webp" };
const baseName = (path: string) => path.split(/[\\/]/).filter(Boolean).pop() ?? path;

async function previewOf(path: string): Promise<string | undefined> {
  try {
    const bytes = await invokeCommand<Uint8Array>("attachments_preview", { path });
    const extension = path.split(".").pop()?.toLowerCase() ?? "";
    return URL.createObjectURL(new Blob([bytes as BlobPart], { type: PREVIEW_TYPES[extension] ?? "application/octet-stream" }));
  } catch {
    return undefined;
  }
}

function pngOf(image: ClipboardImage): Promise<Blob> {
  const canvas = document.createElement("canvas");
  canvas.width = image.width;
  canvas.height = image.height;
  const context = canvas.getContext("2d");
  if (!context) return Promise.reject(new Error(translate("conv.tray.canvas")));
  context.putImageData(new ImageData(new Uint8ClampedArray(image.rgba), image.width, image.height), 0, 0);
  return new Promise((resolve, reject) =>
    canvas.toBlob((blob) => (blob ? resolve(blob) : reject(new Error(translate("conv.tray.png")))), "image/png"),
  );
}

const release = (item: TrayItem) => {
  if (item.previewUrl) URL.revokeObjectURL(item.previewUrl);
};

export function useComposerAttachments({ enabled, givenId = null, onIdMade }: Options): ComposerAttachments {
  const [items, setItems] = useState<TrayItem[]>([]);
  const [message, setMessage] = useState<string | null>(null);
  const [madeId, setMadeId] = useState<string | null>(null);
  const itemsRef = useRef(items);
  itemsRef.current = items;
  const idRef = useRef<string | null>(null);
  idRef.current = givenId ?? madeId;

  useEffect(() => () => itemsRef.current.forEach(release), []);

  const batchId = useCallback((): string => {
    if (idRef.current) return idRef.current;
    const id = newAttachmentsId();
    idRef.current = id;
    setMadeId(id);
    onIdMade?.(id);
    return id;
  }, [onIdMade]);

  const add = useCallback((added: TrayItem[], refusals: string[]) => {
    const present = new Set(itemsRef.current.map((item) => item.path));
    const kept: TrayItem[] = [];
    for (const item of added) {
      if (present.has(item.path)) release(item);
      else {
        present.add(item.path);
        kept.push(item);
      }
    }
    const next = [...itemsRef.current, ...kept];
    itemsRef.current = next;
    setItems(next);
    setMessage(refusals.length > 0 ? refusals.join("\n") : null);
  }, []);

  const upload = useCallback(
    async (blob: Blob, name: string | null) => {
      const id = batchId();
      try {
        const saved = await uploadAttachment(id, blob, name);
        add([{ name: saved.name, path: saved.path, image: true, previewUrl: URL.createObjectURL(blob) }], []);
      } catch {
        add([], [translate("conv.tray.failed", { name: name?.trim() || "print.png" })]);
      }
    },
    [add, batchId],
  );

  const onPaste = useCallback(
    (event: ClipboardEvent) => {
      if (!enabled) return;
      const file = pastedImageFile(event.nativeEvent);
      if (file) {
        event.preventDefault();
        logToBackend("anexos: colar via=event");
        void upload(file, file.name);
        return;
      }
      if ((event.clipboardData?.getData("text/plain") ?? "") !== "") return;
      void (async () => {
        const image = await readClipboardImage();
        if (!image) {
          logToBackend("anexos: colar via=nenhum");
          return;
        }
        logToBackend("anexos: colar via=plugin");
        let blob: Blob;
        try {
          blob = await pngOf(image);
        } catch {
          add([], [translate("conv.tray.failed", { name: "print.png" })]);
          return;
        }
        await upload(blob, null);
      })();
    },
    [add, enabled, upload],
  );

  const attach = useCallback(
    async (paths: readonly string[]) => {
      if (!enabled || paths.length === 0) return;
      batchId();
      const results = await Promise.all(
        paths.map(async (path): Promise<TrayItem | string> => {
          if (!attachablePath(path)) return translate("conv.tray.failed", { name: baseName(path) });
          try {
            const info = await invokeCommand<{ name: string; path: string; image: boolean }>("attachments_inspect", { path });
            const item: TrayItem = { name: info.name, path: info.path, image: info.image === true };
            if (item.image) item.previewUrl = await previewOf(info.path);
            return item;
          } catch (error) {
            return refusalText(baseName(path), error);
          }
        }),
      );
      add(
        results.filter((result): result is TrayItem => typeof result !== "string"),
        results.filter((result): result is string => typeof result === "string"),
      );
    },
    [add, batchId, enabled],
  );

  const pick = useCallback(async () => {
    if (!enabled) return;
    await attach(await pickFiles(translate("conv.attach.dialog")));
  }, [attach, enabled]);

  const remove = useCallback((path: string) => {
    const item = itemsRef.current.find((candidate) => candidate.path === path);
    if (item) release(item);
    const next = itemsRef.current.filter((candidate) => candidate.path !== path);
    itemsRef.current = next;
    setItems(next);
  }, []);

  const clear = useCallback(() => {
    itemsRef.current.forEach(release);
    itemsRef.current = [];
    setItems([]);
    setMessage(null);
    setMadeId(null);
    if (!givenId) idRef.current = null;
  }, [givenId]);

  const compose = useCallback((text: string) => composeWithAttachments(text, itemsRef.current), []);

  return { items, message, attachmentsId: givenId ?? madeId, onPaste, pick, attach, remove, clear, compose };
}
