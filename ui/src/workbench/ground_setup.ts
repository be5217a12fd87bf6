// What the ground needs from the workbench before the window runs: the text catalogue, the store's
// initial state, the areas' steps of the core dispatcher and the project flow. `main.tsx` imports
// this module before any other, so every later module finds them installed.
import "./catalogue";
import { installProjectOpening } from "../base/project_opening";
import { installInitialState } from "../base/store";
import { wireCoreEvents } from "./core_wiring";
import { initialStoreState } from "./initial_state";
import { initGitInCurrentProject, openProject } from "./project_flow";

installInitialState(initialStoreState);
wireCoreEvents();
installProjectOpening({ openProject, initGitInCurrentProject });
