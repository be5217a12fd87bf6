// The "Código" mode's screen: the editor area, whose diff tabs draw the git diff view. It is
// loaded on first use together with the editor area, out of the page's entry chunk.
import { DiffTabView } from "../../git/DiffTabView";
import { EditorArea, provideDiffView } from "../../workspace/EditorArea";

provideDiffView(DiffTabView);

export { EditorArea as CodeModeScreen };
