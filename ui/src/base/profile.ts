// The user profile and what it presets, the first-start onboarding decision and the start mode.
import { readFlag, readPreference, writePreference } from "./preferences";
import { uiStore } from "./store";
import type { Profile, StartMode } from "./store_state";

interface ProfilePreset {
  technicalDetails: boolean;
  hideToolCommands?: boolean;
  startMode: StartMode;
}

export const PROFILES: readonly Profile[] = ["guiado", "desenvolvedor"];

export const PROFILE_PRESETS: Readonly<Record<Profile, ProfilePreset>> = {
  guiado: { technicalDetails: false, hideToolCommands: true, startMode: "inicio" },
  desenvolvedor: { technicalDetails: true, startMode: "codigo" },
};

function isProfile(value: unknown): value is Profile {
  return value === "guiado" || value === "desenvolvedor";
}

function isStartMode(value: unknown): value is StartMode {
  return value === "inicio" || value === "codigo";
}

/**
 * Whether this start needs the profile onboarding: only when neither a valid `ui.profile` nor a
 * `layout` is stored. A user with a layout but no profile becomes "desenvolvedor". A failed read
 * never shows the onboarding.
 */
export async function decideOnboarding(): Promise<"ready" | "onboarding"> {
  let profile: unknown;
  try {
    profile = await readPreference("ui.profile");
  } catch {
    return "ready";
  }
  if (isProfile(profile)) {
    uiStore.setSlice("ui", { profile });
    return "ready";
  }
  let layout: unknown;
  try {
    layout = await readPreference("layout");
  } catch {
    return "ready";
  }
  if (layout === null || layout === undefined) return "onboarding";
  uiStore.setSlice("ui", { profile: "desenvolvedor" });
  await writePreference("ui.profile", "desenvolvedor");
  return "ready";
}

/** Applies a profile's preset in one store change, then writes each preference in turn. */
export async function applyProfile(profile: Profile): Promise<void> {
  const preset = PROFILE_PRESETS[profile];
  uiStore.setSlice("ui", {
    profile,
    technicalDetails: preset.technicalDetails,
    startMode: preset.startMode,
    ...(preset.hideToolCommands !== undefined ? { hideToolCommands: preset.hideToolCommands } : {}),
  });
  await writePreference("ui.profile", profile);
  await writePreference("ui.technicalDetails", preset.technicalDetails);
  if (preset.hideToolCommands !== undefined) {
    await writePreference("ui.hideToolCommands", preset.hideToolCommands);
  }
  await writePreference("ui.startMode", preset.startMode);
}

/** Reads `ui.startMode`; anything but "inicio" or "codigo" counts as "inicio". */
async function readStartMode(): Promise<StartMode> {
  let value: unknown = null;
  try {
    value = await readPreference("ui.startMode");
  } catch {
    value = null;
  }
  return isStartMode(value) ? value : "inicio";
}

/** Switches to the start mode when one is set and differs from the current mode. */
export function applyStartMode(): void {
  const { startMode, mode } = uiStore.getState().ui;
  if (startMode && startMode !== mode) uiStore.setSlice("ui", { mode: startMode });
}

/**
 * Reads the start mode and switches to it in one update, so no render sees the start mode known
 * and the launch's first mode still on (panes of that mode, a terminal, would start for nothing).
 * A mode chosen while the preference was being read (the project can open first) is kept.
 */
export async function startModeOnLaunch(): Promise<void> {
  const launchMode = uiStore.getState().ui.mode;
  const startMode = await readStartMode();
  const { mode } = uiStore.getState().ui;
  uiStore.setSlice("ui", startMode !== mode && mode === launchMode ? { startMode, mode: startMode } : { startMode });
}

export async function setStartMode(mode: StartMode): Promise<void> {
  if (!isStartMode(mode)) return;
  uiStore.setSlice("ui", { startMode: mode });
  await writePreference("ui.startMode", mode);
}

export async function loadTechnicalDetails(): Promise<void> {
  uiStore.setSlice("ui", { technicalDetails: await readFlag("ui.technicalDetails", false) });
}

export async function setTechnicalDetails(on: boolean): Promise<void> {
  uiStore.setSlice("ui", { technicalDetails: on });
  await writePreference("ui.technicalDetails", on);
}

export async function loadHideToolCommands(): Promise<void> {
  uiStore.setSlice("ui", { hideToolCommands: await readFlag("ui.hideToolCommands", true) });
}

export async function setHideToolCommands(on: boolean): Promise<void> {
  uiStore.setSlice("ui", { hideToolCommands: on });
  await writePreference("ui.hideToolCommands", on);
}
