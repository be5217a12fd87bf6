// Page start: the fonts on the document root, then the interface mounts into `#root`; the
// workbench's panels, drawn on every start, load while its first screen renders.
import { StrictMode } from "react";
import { createRoot } from "react-dom/client";
import "./styles/fonts.css";
import "virtual:korvane-theme.css";
import "./styles/base.css";
import "./styles/scrollbars.css";
import "./styles/shell.css";
import "./styles/workbench.css";
import "./styles/workspace.css";
import "./styles/project_base.css";
import "./styles/runs.css";
import "./styles/home.css";
import "./styles/model_select.css";
import "./styles/conversations.css";
import "./styles/settings.css";
import "./styles/git.css";
import "./styles/worktrees.css";
import "./styles/painel.css";
import "./styles/trello.css";
// Before any other module of the interface: installs what the ground needs from the workbench.
import "./workbench/ground_setup";
import { designTokens } from "./base/theme/tokens";
import { logToBackend, ownWindowLabel, reportPageShown } from "./base/adapter";
import { App } from "./workbench/App";
import { preloadWorkbenchPanels } from "./workbench/layout/Workbench";

function startPage(): void {
  const root = document.documentElement;
  root.style.fontFamily = designTokens.font.ui;
  root.style.fontSize = designTokens.fontSize[13];
  root.style.setProperty("--font-ui", designTokens.font.ui);
  root.style.setProperty("--font-mono", designTokens.font.mono);
  createRoot(document.getElementById("root")!).render(
    <StrictMode>
      <App />
    </StrictMode>,
  );
  logToBackend(`interface iniciada na janela ${ownWindowLabel()}`);
  reportPageShown();
  preloadWorkbenchPanels().catch(() => undefined);
}

startPage();
