// What the engines area offers the areas above it: they reach it through here.
export { ModelSelect } from "./ModelSelect";
export { CLAUDE_MIN_VERSION, conversationEngine, ENGINE_CLI_NAMES, engineBlocker, engineRecord, engineRequirement, sessionEngineBlocker, UI_ENGINE_IDS, versionBlocker } from "./engine_readiness";
export type { EngineId } from "./engine_readiness";
export { applyDefaultModelChange, CLAUDE_UPDATE_COMMAND, dismissModelWarning, effectiveBuildEngine, ENGINE_KEY_ACCOUNTS, ENGINE_LABELS, engineIdOf, refreshKeySaved, runEngineInstall, runEngineLogin, saveApiKey, saveDefaultBuildEngine, saveDefaultModel } from "./engine_settings";
export { engineItems, engineUsableForModels, holdEngineModels, loadDefaultBuildEngine, loadDefaultModel, modelForNextSession, requestModels, resolveEngines, setManualPath } from "./engine_store";
export type { EngineItem } from "./engine_store";
export { modelSelectProps } from "./model_select_props";
