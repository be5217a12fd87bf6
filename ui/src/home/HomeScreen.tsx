// The project's home: who the project is, the next step, its features and the week's summary.
import { lazy, Suspense, useId, useMemo } from "react";
import { useHistory } from "../history";
import { Button } from "../base/dialogs/Button";
import { SlashBreaks } from "../base/controls/SlashBreaks";
import { newConversationBlockedReason } from "../conversations";
import { NoGitWarning } from "../git";
import { changeCount, needsYou } from "../base/selectors";
import { useUiState } from "../base/store";
import type { StoreState } from "../base/store_state";
import { translate } from "../base/translate";
import { useProjectTree } from "../workspace";
import { ProjectBaseStrip } from "./base/ProjectBaseStrip";
import { useBaseStart } from "./base/useBaseStart";
import { ACTION_OF, featureFolders, featureStatusOf, nextStepOf, type Feature, type HistoryRun } from "../runs";
import { openConversation, runFeatureAction, runNextStep } from "./home_actions";
import { projectChips } from "./project_chips";
import { WeekSummary } from "./WeekSummary";
import { HomeViewSwitch } from "./HomeViewSwitch";

// The board view and the Trello board behind it load when the board is first shown.
const HomeBoard = lazy(() => import("./HomeBoard").then((module) => ({ default: module.HomeBoard })));

const TONES = { building: "accent", done: "success", planReady: "accent-soft", planning: "neutral" } as const;

function activeInput(state: StoreState): string | null {
  if (!state.run.active) return null;
  const meta = (state.run.state as { run?: { meta?: { input?: unknown } } } | null)?.run?.meta;
  if (typeof meta?.input === "string") return meta.input;
  const doc = (state.run.started as { options?: { doc?: unknown } } | null)?.options?.doc;
  return typeof doc === "string" ? doc : null;
}

function HomeActions() {
  const blocked = useUiState(newConversationBlockedReason);
  return (
    <div role="group" aria-label={translate("home.actions")} className="home-actions">
      <Button reason={blocked} title={translate("home.ask")} onClick={() => openConversation("chat")}>
        {translate("home.ask")}
      </Button>
      <Button variant="primary" reason={blocked} title={translate("home.newFeature")} onClick={() => openConversation("planning")}>
        {translate("home.newFeature")}
      </Button>
    </div>
  );
}

function ProjectChips({ features, pending }: { features: number; pending: number }) {
  const branches = useUiState((state) => state.git.branches);
  const chips = projectChips({ branches, pending, features });
  if (chips.length === 0) return null;
  return (
    <ul className="home-chips text-11" aria-label={translate("project.header.chips")}>
      {chips.map((chip) => (
        <li
          key={chip.kind}
          data-chip={chip.kind}
          className={["home-chip", chip.warning && "home-chip-warning", chip.mono && "font-mono"].filter(Boolean).join(" ")}
          title={chip.text}
        >
          {chip.text}
        </li>
      ))}
    </ul>
  );
}

function FeatureList({ features }: { features: readonly Feature[] | null }) {
  const technical = useUiState((state) => state.ui.technicalDetails);
  const blocked = useUiState(newConversationBlockedReason);
  let body;
  if (features === null) {
    body = (
      <p role="status" aria-busy="true" className="text-12 text-3">
        {translate("home.features.loading")}
      </p>
    );
  } else if (features.length === 0) {
    body = (
      <div className="home-card" data-testid="feature-list-empty">
        <p className="text-12">{translate("home.features.empty")}</p>
        <Button variant="primary" reason={blocked} title={translate("home.newFeature")} onClick={() => openConversation("planning")}>
          {translate("home.newFeature")}
        </Button>
      </div>
    );
  } else {
    body = (
      <ul className="feature-rows">
        {features.map((feature) => {
          const action = translate(`feature.action.${feature.action}`);
          return (
            <li key={feature.slug} className="feature-row" data-slug={feature.slug} data-status={feature.status}>
              <span className="feature-row-name">
                <span className="text-13 text-strong">{feature.slug}</span>
                {technical && (
                  <span className="font-mono text-11 text-3">
                    <SlashBreaks text={`.spec/features/${feature.slug}/`} />
                  </span>
                )}
              </span>
              <span className="status-pill rounded-full text-11" data-tone={TONES[feature.status]} data-testid="feature-status">
                {translate(`feature.status.${feature.status}`)}
              </span>
              <Button
                variant={feature.action === "build" ? "primary" : "secondary"}
                aria-label={translate("home.features.actionLabel", { action, slug: feature.slug })}
                title={action}
                onClick={() => runFeatureAction(feature.action, feature.slug)}
              >
                {action}
              </Button>
            </li>
          );
        })}
      </ul>
    );
  }
  return (
    <section className="home-section" data-testid="feature-list" aria-label={translate("home.features.title")}>
      <h2 className="text-13 font-semibold text-strong">{translate("home.features.title")}</h2>
      {body}
    </section>
  );
}

/** The next steps that begin a conversation in Planejamento. */
const CONVERSATION_STEPS: ReadonlySet<string> = new Set(["noBase", "neutral"]);

function NextStepCard({ kind, slug }: { kind: ReturnType<typeof nextStepOf>["kind"]; slug?: string }) {
  const { reason, start } = useBaseStart();
  const blocked = useUiState(newConversationBlockedReason);
  return (
    <section className="home-card home-next" aria-label={translate("nextStep.label")} data-testid="next-step-card" data-kind={kind}>
      <span className="text-11 text-3">{translate("nextStep.label")}</span>
      <p className="text-13 text-strong" data-testid="next-step-phrase">
        {translate(`nextStep.${kind}`)}
      </p>
      <Button
        variant="primary"
        data-testid="next-step-action"
        title={translate(`nextStep.${kind}.action`)}
        reason={kind === "staleBase" ? reason : CONVERSATION_STEPS.has(kind) ? blocked : null}
        onClick={() => runNextStep(kind, slug, start)}
      >
        {translate(`nextStep.${kind}.action`)}
      </Button>
    </section>
  );
}

export function HomeScreen({ project }: { project: string }) {
  const headingId = useId();
  const projectError = useUiState((state) => state.project.error);
  const homeView = useUiState((state) => state.ui.homeView);
  const fullscreen = useUiState((state) => state.ui.homeBoardFullscreen);
  const input = useUiState(activeInput);
  const runActive = useUiState((state) => state.run.active);
  const waiting = useUiState(needsYou);
  const pending = useUiState(changeCount);
  const initSteps = useUiState((state) => state.project.initSteps);
  const tree = useProjectTree(project);
  const { history } = useHistory(project);
  const runs = (history?.runs ?? []) as HistoryRun[];
  const folders = useMemo(() => (tree.nodes ? featureFolders(tree.nodes) : null), [tree.nodes]);
  const features = useMemo(
    () =>
      folders?.map((folder) => {
        const status = featureStatusOf(folder.slug, folder.hasPhases, input, runs);
        return { ...folder, status, action: ACTION_OF[status] };
      }) ?? null,
    [folders, input, runs],
  );
  const next = nextStepOf({
    needsYou: waiting,
    runActive,
    runs,
    features: features ?? [],
    changeCount: pending,
    initSteps: Array.isArray(initSteps) ? (initSteps as { status?: unknown }[]) : [],
  });
  const name = project.split(/[\\/]/).filter(Boolean).pop() ?? project;
  if (homeView === "board") {
    return (
      <div className="home-screen home-screen-board" data-testid="home-screen" data-home-view="board" data-fullscreen={fullscreen ? "true" : undefined} aria-labelledby={headingId}>
        {typeof projectError === "string" && projectError && <p role="alert">{projectError}</p>}
        {fullscreen ? (
          <h2 id={headingId} className="sr-only">
            {name}
          </h2>
        ) : (
          <>
            <header className="home-header home-header-compact" data-testid="home-header-compact">
              <h2 id={headingId} className="text-15 font-semibold text-strong" title={project}>
                {name}
              </h2>
              <ProjectChips features={folders?.length ?? 0} pending={pending} />
              <span className="home-header-spacer" />
              <HomeViewSwitch />
              <HomeActions />
            </header>
            <NoGitWarning />
            <ProjectBaseStrip />
          </>
        )}
        <Suspense fallback={null}>
          <HomeBoard />
        </Suspense>
      </div>
    );
  }
  return (
    <div className="home-screen" data-testid="home-screen" data-home-view="list" aria-labelledby={headingId}>
      {typeof projectError === "string" && projectError && <p role="alert">{projectError}</p>}
      <header className="home-header">
        <div className="home-header-text">
          <span className="text-11 text-3">{translate("project.current")}</span>
          <h2 id={headingId} className="text-20 font-semibold text-strong" title={name}>
            {name}
          </h2>
          <span className="home-project-path font-mono text-11 text-3" data-testid="project-path" title={project}>
            {project}
          </span>
          <ProjectChips features={folders?.length ?? 0} pending={pending} />
        </div>
        <HomeActions />
      </header>
      <NoGitWarning />
      <ProjectBaseStrip />
      <HomeViewSwitch />
      <div className="home-list" data-testid="home-list">
        <NextStepCard kind={next.kind} slug={next.slug} />
        <FeatureList features={features} />
        <WeekSummary project={project} />
      </div>
    </div>
  );
}
