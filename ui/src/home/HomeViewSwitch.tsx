// The Home's view switch: the lists ("Lista") or the project's Trello board ("Quadro").
import { showHome } from "../base/navigation";
import { useUiState } from "../base/store";
import { translate } from "../base/translate";

const VIEWS = ["list", "board"] as const;

/** The view switch of the Home: "Lista" or "Quadro". */
export function HomeViewSwitch() {
  const view = useUiState((state) => state.ui.homeView);
  return (
    <div role="radiogroup" aria-label={translate("home.view.label")} className="home-view-switch" data-testid="home-view-switch">
      {VIEWS.map((item) => (
        <button
          key={item}
          type="button"
          role="radio"
          aria-checked={view === item}
          className="home-view-option text-12"
          onClick={() => showHome(item)}
        >
          {translate(`home.view.${item}`)}
        </button>
      ))}
    </div>
  );
}
