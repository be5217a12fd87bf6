// The interface's one road to the backend and the desktop shell. Every screen, store action and
// panel calls these operations; nothing else touches the host bridge.
import { hostBridge, type EventHandler } from "./bridge";
import type { CommandRequest } from "./command_request";

export type CommandArgs = Record<string, unknown>;

/** Calls a backend command; resolves with its JSON result, rejects with its error value unchanged. */
export function invokeCommand<T = unknown>(command: string, args: CommandArgs = {}): Promise<T> {
  return hostBridge().invoke(command, args) as Promise<T>;
}

/**
 * Calls a backend command; resolves with its JSON result's text as a stream of bytes, not parsed,
 * so a large answer can be handed to a worker as it arrives. Rejects as `invokeCommand` does.
 */
export function invokeCommandStream(command: string, args: CommandArgs = {}): Promise<ReadableStream<Uint8Array>> {
  return hostBridge().invokeStream(command, args);
}

/**
 * The command call as a request that a worker of this page can send itself (`openCommandStream`),
 * so a large answer is read off the page's thread; null where the host offers none, and the page
 * reads it with `invokeCommandStream`.
 */
export function commandStreamRequest(command: string, args: CommandArgs = {}): CommandRequest | null {
  return hostBridge().streamRequest?.(command, args) ?? null;
}

/** Calls a backend command with a raw body and request headers. */
export function invokeRaw<T = unknown>(
  command: string,
  body: BodyInit,
  headers: Record<string, string> = {},
): Promise<T> {
  return hostBridge().invokeRaw(command, body, headers) as Promise<T>;
}

/** Listens to an event addressed to this window; resolves with the function that stops it. */
export function listenOwnWindow<T = unknown>(
  event: string,
  handler: (payload: T) => void,
): Promise<() => void> {
  return hostBridge().listen(event, handler as EventHandler);
}

/** This window's label (`main` or a project window's label). */
export function ownWindowLabel(): string {
  return hostBridge().label;
}

/**
 * Keeps a listener only while its owner lives: a registration that completes after `teardown`
 * is removed at once and its handler never runs. Answers the owner's teardown function.
 */
export function subscribeUntilTeardown(register: () => Promise<() => void>): () => void {
  let active = true;
  let unsubscribe: (() => void) | null = null;
  register().then(
    (remove) => {
      if (active) unsubscribe = remove;
      else remove();
    },
    (error) => console.error("[ui] registro de evento falhou", error),
  );
  return () => {
    active = false;
    unsubscribe?.();
    unsubscribe = null;
  };
}

/** Display text of a rejection: a text as is, an error's message, anything else as plain text. */
export function errorText(error: unknown): string {
  if (typeof error === "string") return error;
  if (error instanceof Error) return error.message;
  if (error && typeof error === "object" && typeof (error as { message?: unknown }).message === "string") {
    return (error as { message: string }).message;
  }
  if (error && typeof error === "object") {
    try {
      return JSON.stringify(error);
    } catch {
      return String(error);
    }
  }
  return String(error);
}

/** The code before the first ":" of an error text when it is lower-case letters and "_" only. */
export function errorCode(error: unknown): string | null {
  const text = errorText(error);
  const colon = text.indexOf(":");
  if (colon <= 0) return null;
  const code = text.slice(0, colon);
  return /^[a-z_]+$/.test(code) ? code : null;
}

interface OpenDialogOptions {
  title: string;
  multiple: boolean;
  directory: boolean;
  defaultPath?: string;
  filters?: Array<{ name: string; extensions: string[] }>;
}

function openDialog(options: OpenDialogOptions): Promise<unknown> {
  return hostBridge().shell("open_dialog", { ...options });
}

/** Asks for one folder; null when cancelled or answered anything but one path. */
export async function pickFolder(title: string): Promise<string | null> {
  const answer = await openDialog({ title, multiple: false, directory: true });
  return typeof answer === "string" ? answer : null;
}

/** Asks for one file, optionally starting at a path and limited to some extensions. */
export async function pickFile(
  title: string,
  defaultPath?: string,
  extensions?: string[],
): Promise<string | null> {
  const options: OpenDialogOptions = { title, multiple: false, directory: false };
  if (defaultPath !== undefined) options.defaultPath = defaultPath;
  if (extensions && extensions.length > 0) {
    options.filters = [{ name: extensions.join(", "), extensions }];
  }
  const answer = await openDialog(options);
  return typeof answer === "string" ? answer : null;
}

/** Asks for files; a single path answer becomes a list of one, anything else an empty list. */
export async function pickFiles(title: string): Promise<string[]> {
  const answer = await openDialog({ title, multiple: true, directory: false });
  if (typeof answer === "string") return [answer];
  if (Array.isArray(answer)) return answer.filter((path): path is string => typeof path === "string");
  return [];
}

/** Copies text through the page clipboard; false when there is no writer or the write failed. */
export async function copyText(text: string): Promise<boolean> {
  try {
    if (!navigator.clipboard?.writeText) return false;
    await navigator.clipboard.writeText(text);
    return true;
  } catch {
    return false;
  }
}

export interface ClipboardImage {
  rgba: Uint8Array;
  width: number;
  height: number;
}

function decodeBase64(text: string): Uint8Array {
  const binary = atob(text);
  const bytes = new Uint8Array(binary.length);
  for (let index = 0; index < binary.length; index += 1) bytes[index] = binary.charCodeAt(index);
  return bytes;
}

/** Reads an image from the desktop clipboard; null on failure, an empty image or zero size. */
export async function readClipboardImage(): Promise<ClipboardImage | null> {
  try {
    const answer = (await hostBridge().shell("clipboard_read_image", {})) as {
      width?: unknown;
      height?: unknown;
      rgba?: unknown;
    } | null;
    if (!answer || typeof answer !== "object") return null;
    const { width, height, rgba } = answer;
    if (typeof width !== "number" || typeof height !== "number" || width <= 0 || height <= 0) return null;
    if (typeof rgba !== "string" || rgba === "") return null;
    const bytes = decodeBase64(rgba);
    return bytes.length > 0 ? { rgba: bytes, width, height } : null;
  } catch {
    return null;
  }
}

/** The image file of a paste: the first image item, else the first pasted file when an image. */
export function pastedImageFile(event: ClipboardEvent): File | null {
  const data = event.clipboardData;
  if (!data) return null;
  for (const item of Array.from(data.items ?? [])) {
    if (item.kind === "file" && item.type.startsWith("image/")) {
      const file = item.getAsFile();
      if (file) return file;
    }
  }
  const first = data.files?.[0];
  return first && first.type.startsWith("image/") ? first : null;
}

export interface DropPosition {
  x: number;
  y: number;
}

/** Runs the handler for files dropped on the window; resolves with the function that stops it. */
export function onFileDrop(
  handler: (paths: string[], position: DropPosition) => void,
): Promise<() => void> {
  return hostBridge().listen("shell://drag-drop", (payload) => {
    const drop = payload as { paths?: unknown; position?: DropPosition } | null;
    if (!drop || !Array.isArray(drop.paths)) return;
    const paths = drop.paths.filter((path): path is string => typeof path === "string");
    handler(paths, drop.position ?? { x: 0, y: 0 });
  });
}

/** The page's device pixel ratio; 1 when the page gives none or 0. */
export function pixelRatio(): number {
  const ratio = window.devicePixelRatio;
  return ratio ? ratio : 1;
}

/** The application version that the desktop shell reports. */
export async function appVersion(): Promise<string> {
  return String(await hostBridge().shell("app_version", {}));
}

/** Whether notifications may show: the page's decision, else the shell's own check. */
export async function notificationPermissionGranted(): Promise<boolean> {
  const pagePermission = typeof Notification === "undefined" ? "default" : Notification.permission;
  if (pagePermission !== "default") return pagePermission === "granted";
  return (await hostBridge().shell("notification_permission", {})) === "granted";
}

/** Asks the page for notification permission; answers "granted", "denied" or "default". */
export async function requestNotificationPermission(): Promise<NotificationPermission> {
  if (typeof Notification === "undefined") return "default";
  try {
    return await Notification.requestPermission();
  } catch {
    return "default";
  }
}

export function notifyPopup(title: string, body: string): Promise<unknown> {
  return invokeCommand("notify_popup", { title, body });
}

export function notifySound(): Promise<unknown> {
  return invokeCommand("notify_sound");
}

/** Calls a command whose answer nobody waits for; a failure, or no host, is dropped silently. */
function sendWithoutWaiting(command: string, args: CommandArgs = {}): void {
  try {
    invokeCommand(command, args).catch(() => undefined);
  } catch {
    // No host: there is no one to tell.
  }
}

/** Sends a line to the application log without waiting; a failure is dropped silently. */
export function logToBackend(message: string): void {
  sendWithoutWaiting("gui_log", { message });
}

/** Tells the backend that this window's page has shown (an updated program's start waits for it). */
export function reportPageShown(): void {
  sendWithoutWaiting("app_page_shown");
}

export function windowHasFocus(): boolean {
  return document.hasFocus();
}

/** Runs the handler each time the window gains focus; answers its remover. */
export function onWindowFocus(handler: () => void): () => void {
  window.addEventListener("focus", handler);
  return () => window.removeEventListener("focus", handler);
}
