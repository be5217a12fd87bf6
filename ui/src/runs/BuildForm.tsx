// The run form: document, profile, advanced options, the generated command, the summary aside
// and the start (or stop) button. Enter in a field never starts a run.
import { useEffect, useId, useMemo, useState, type KeyboardEvent } from "react";
import { FieldBlock } from "../base/controls/FieldBlock";
import { engineBlocker, engineRecord, engineRequirement } from "../engines";
import { coreRequest } from "../base/core/core_client";
import { copyText } from "../base/adapter";
import { Button } from "../base/dialogs/Button";
import { SlashBreaks } from "../base/controls/SlashBreaks";
import { openSettings, switchMode, focusCommandScreen } from "../base/navigation";
import { useUiState } from "../base/store";
import { translate } from "../base/translate";
import { useProjectTree } from "../workspace";
import { buildTargets, relativeDoc } from "./build_targets";
import { BuildTargetsDialog } from "./BuildTargetsDialog";
import { CancelRunDialog } from "./CancelRunDialog";
import { runBusy, runCancelBlockedReason, runStartBlockedReason, startRun } from "./run_actions";
import { RunEstimateView } from "./RunEstimateView";
import { RunModelSelect } from "./RunModelSelect";
import {
  acceptsEffort,
  applyRunProfile,
  currentRunForm,
  EFFORT_LEVELS,
  effectiveRunForm,
  ENGINES,
  runCommandLine,
  runOptionsFromForm,
  updateRunForm,
  type RunProfile,
  type Verify,
} from "./run_form";
import { useDocPhases } from "./use_doc_phases";
import { useRunEstimate } from "./use_run_estimate";
import { SeparateCopyOption } from "../worktrees";

const PROFILES: readonly RunProfile[] = ["balanced", "fast", "quality"];
const VERIFY: readonly Verify[] = ["always", "auto", "off"];

/** Enter in a text field does nothing here: starting a run is only ever the button's job. */
const noEnterSubmit = (event: KeyboardEvent) => {
  if (event.key === "Enter" && event.target instanceof HTMLInputElement) event.preventDefault();
};

function cyclic<T>(items: readonly T[], current: T, key: string): T | null {
  const index = items.indexOf(current);
  if (key === "ArrowRight" || key === "ArrowDown") return items[(index + 1) % items.length];
  if (key === "ArrowLeft" || key === "ArrowUp") return items[(index - 1 + items.length) % items.length];
  return null;
}

function ProfilePicker({ busy }: { busy: boolean }) {
  const form = useUiState((state) => state.run.form) as { profile?: RunProfile } | null;
  const checked = form?.profile ?? "balanced";
  return (
    <fieldset className="run-form-profiles" disabled={busy}>
      <legend className="text-12 font-semibold">{translate("run.form.profiles")}</legend>
      <div
        role="radiogroup"
        aria-label={translate("run.form.profiles")}
        onKeyDown={(event) => {
          const next = cyclic(PROFILES, checked, event.key);
          if (next && !busy) {
            event.preventDefault();
            applyRunProfile(next);
          }
        }}
      >
        {PROFILES.map((profile) => (
          <button
            key={profile}
            type="button"
            role="radio"
            aria-checked={profile === checked}
            tabIndex={profile === checked ? 0 : -1}
            className="run-profile"
            disabled={busy}
            onClick={() => applyRunProfile(profile)}
          >
            <span className="text-13 font-semibold">{translate(`run.form.profile.${profile}`)}</span>
            <span className="text-11 text-3">{translate(`run.form.profile.${profile}.hint`)}</span>
          </button>
        ))}
      </div>
    </fieldset>
  );
}

function AdvancedOptions({ busy }: { busy: boolean }) {
  const ids = { effort: useId(), cycles: useId(), from: useId(), verify: useId(), test: useId(), keep: useId() };
  const state = useUiState((s) => s);
  const form = currentRunForm(state);
  const effective = effectiveRunForm(state);
  const noEffort = form.engine === "cursor";
  return (
    <details className="run-form-advanced">
      <summary className="text-12 font-semibold">{translate("run.form.advanced")}</summary>
      <fieldset className="run-form-group">
        <legend className="text-12 text-2">{translate("run.form.group.assistant")}</legend>
        <div role="radiogroup" aria-label={translate("run.form.engine")} className="run-engines">
          {ENGINES.map((engine) => {
            const blocker = engineBlocker(state, engine);
            return (
              <label key={engine} className="run-engine text-12">
                <input type="radio" name="run-engine" checked={form.engine === engine} disabled={busy} onChange={() => updateRunForm({ engine })} />
                {engine}
                <span className="text-11 text-3">{blocker ?? "✓"}</span>
                {engineRequirement(engineRecord(state, engine), engine)?.kind === "install" && (
                  <button type="button" className="link-button text-11" onClick={() => openSettings("engines")}>
                    {translate("run.form.engine.install")}
                  </button>
                )}
              </label>
            );
          })}
        </div>
        <div className="run-form-wide">
          <RunModelSelect engine={form.engine} model={form.model} busy={busy} />
        </div>
        <label htmlFor={ids.effort} className="text-12">
          {translate("run.form.effort")}
        </label>
        <select id={ids.effort} value={noEffort ? "" : form.effort} disabled={busy || noEffort} onChange={(e) => updateRunForm({ effort: e.target.value })}>
          <option value="">{translate("run.form.effort.default")}</option>
          {EFFORT_LEVELS.map((level) => (
            <option key={level} value={level} disabled={!acceptsEffort(form.engine, level)}>
              {translate(`run.form.effort.${level}`)}
            </option>
          ))}
        </select>
        {noEffort && <p className="text-11 text-3">{translate("run.form.effort.reason")}</p>}
      </fieldset>
      <fieldset className="run-form-group" onKeyDown={noEnterSubmit}>
        <legend className="text-12 text-2">{translate("run.form.group.execution")}</legend>
        <label htmlFor={ids.cycles} className="text-12">
          {translate("run.form.maxCycles")} <span className="font-mono text-11 text-3">--max-cycles</span>
        </label>
        <FieldBlock>
          <input id={ids.cycles} type="number" min={1} step={1} value={form.maxCycles} disabled={busy} onChange={(e) => updateRunForm({ maxCycles: e.target.value })} />
        </FieldBlock>
        <label htmlFor={ids.from} className="text-12">
          {translate("run.form.from")}
        </label>
        <FieldBlock>
          <input
            id={ids.from}
            type="number"
            min={1}
            value={form.from}
            placeholder={translate("run.form.from.placeholder")}
            disabled={busy}
            onChange={(e) => updateRunForm({ from: e.target.value })}
          />
        </FieldBlock>
        <label htmlFor={ids.verify} className="text-12">
          {translate("run.form.verify")}
        </label>
        <select id={ids.verify} value={form.verify} disabled={busy} onChange={(e) => updateRunForm({ verify: e.target.value as Verify })}>
          {VERIFY.map((verify) => (
            <option key={verify} value={verify}>
              {translate(`run.form.verify.${verify}`)}
            </option>
          ))}
        </select>
        <label htmlFor={ids.test} className="text-12">
          {translate("run.form.testCmd")}
        </label>
        <FieldBlock>
          <input
            id={ids.test}
            className="font-mono"
            data-warning={effective.testCmd.trim() === "" || undefined}
            value={effective.testCmd}
            disabled={busy}
            onChange={(e) => updateRunForm({ testCmd: e.target.value })}
          />
        </FieldBlock>
        {form.testCmd === null && typeof state.project.stackRule === "string" && state.project.stackRule !== "none" && (
          <p className="text-11 text-3">{translate("run.form.testCmd.detected", { rule: String(state.project.stackRule) })}</p>
        )}
        <label htmlFor={ids.keep} className="text-12 run-form-switch">
          <input id={ids.keep} type="checkbox" role="switch" checked={form.keepGoing} disabled={busy} onChange={(e) => updateRunForm({ keepGoing: e.target.checked })} />
          {translate("run.form.keepGoing")} <span className="font-mono text-11 text-3">--keep-going</span>
        </label>
      </fieldset>
    </details>
  );
}

function CommandPreview({ command }: { command: string }) {
  const [copied, setCopied] = useState(false);
  useEffect(() => {
    if (!copied) return;
    const timer = setTimeout(() => setCopied(false), 2000);
    return () => clearTimeout(timer);
  }, [copied]);
  return (
    <section className="run-form-preview" aria-label={translate("run.form.preview")}>
      <h3 className="text-12 font-semibold">{translate("run.form.preview")}</h3>
      <pre className="font-mono text-12" data-testid="run-command">
        $ <SlashBreaks text={command} />
      </pre>
      <Button variant="ghost" onClick={() => void copyText(command).then(setCopied)}>
        {copied ? translate("run.form.preview.copied") : translate("run.form.preview.copy")}
      </Button>
    </section>
  );
}

export function BuildForm({ project }: { project: string }) {
  const docId = useId();
  const state = useUiState((s) => s);
  const busy = runBusy(state);
  const active = state.run.active;
  const startReason = runStartBlockedReason(state);
  const cancelReason = runCancelBlockedReason(state);
  const effective = effectiveRunForm(state);
  const options = runOptionsFromForm(effective);
  const command = runCommandLine(options);
  const tree = useProjectTree(project);
  const targets = useMemo(() => (tree.nodes ? buildTargets(tree.nodes) : null), [tree.nodes]);
  const [choosing, setChoosing] = useState(false);
  const [asking, setAsking] = useState(false);
  const shownDoc = relativeDoc(effective.doc, project);
  const docRead = useDocPhases(project, options.doc);
  const from = options.from ?? 1;
  const phaseCount = docRead?.phases ? docRead.phases.filter((phase) => phase.num >= from).length : null;
  const estimate = useRunEstimate(project, phaseCount);
  const blocked = state.run.blocked as { reason?: unknown } | null;
  const testCmd = effective.testCmd.trim();

  useEffect(() => {
    if (state.project.stackRule == null) coreRequest({ type: "project.stack", project }).catch(() => undefined);
    // Asked once per project while the form shows.
  }, [project]);
  useEffect(() => {
    if (!active) setAsking(false);
  }, [active]);

  return (
    <div className="build-form" data-testid="build-form">
      {targets !== null && targets.length === 0 && (
        <section className="build-card" data-testid="build-targets-empty">
          <p className="text-13">{translate("build.targets.empty")}</p>
          <Button
            variant="primary"
            onClick={() => {
              switchMode("conversar");
              focusCommandScreen("planning");
            }}
          >
            {translate("build.targets.empty.action")}
          </Button>
        </section>
      )}
      <div className="build-form-columns">
        <div className="build-form-main" onKeyDown={noEnterSubmit}>
          <h2 className="text-14 font-semibold text-strong">{translate("run.form.heading")}</h2>
          <p className="text-12 text-2">{translate("run.form.intro")}</p>
          <label htmlFor={docId} className="text-12 font-semibold">
            {translate("run.form.doc")}
          </label>
          <div className="run-form-doc">
            <FieldBlock>
              <input id={docId} className="font-mono" value={shownDoc} disabled={busy} onChange={(e) => updateRunForm({ doc: e.target.value })} />
            </FieldBlock>
            <Button onClick={() => setChoosing(true)} reason={busy ? translate("run.reason.active") : null}>
              {translate("run.form.doc.browse")}
            </Button>
          </div>
          <SeparateCopyOption flag="runInWorktree" testId="run-in-worktree" />
          <ProfilePicker busy={busy} />
          <AdvancedOptions busy={busy} />
          <CommandPreview command={command} />
        </div>
        <aside className="build-form-aside" aria-label={translate("run.form.summary")}>
          <h3 className="text-12 font-semibold">{translate("run.form.summary")}</h3>
          <ul className="run-chips text-12">
            <li>
              {translate("run.form.engine")}: {effective.engine}
            </li>
            <li>
              {translate("run.form.summary.tests")}: {testCmd === "" ? translate("run.form.testCmd.none") : testCmd}
              {testCmd !== "" && currentRunForm(state).testCmd === null && <span className="text-11 text-3"> · {translate("run.form.testCmd.badge")}</span>}
            </li>
          </ul>
          {testCmd === "" && (
            <p className="text-12 build-warning" role="note">
              {translate("run.form.noTests")}
            </p>
          )}
          <section className="build-autonomous text-12">
            <strong>{translate("run.warning.title")}</strong>
            <p>{translate("run.warning.summary")}</p>
            <p>{translate("run.warning.protects")}</p>
            <ul>
              <li>{translate("run.warning.saved")}</li>
              <li>{translate("run.warning.stop")}</li>
            </ul>
            <p className="text-11 text-3">{translate("run.warning.cwd", { path: project })}</p>
          </section>
        </aside>
      </div>
      <footer className="build-form-footer">
        {!active && estimate && <RunEstimateView estimate={estimate} />}
        <span className="center-header-spacer" />
        {/* A refused start says why beside the button that asked for it, in the footer that stays in view. */}
        {blocked && typeof blocked.reason === "string" && (
          <p role="alert" className="text-12 build-error build-form-refusal" data-testid="run-blocked">
            {translate("run.form.blocked", { reason: blocked.reason })}
          </p>
        )}
        {active ? (
          <Button variant="danger-outline" reason={cancelReason} onClick={() => setAsking(true)}>
            {translate("run.form.stop")}
          </Button>
        ) : (
          <Button variant="primary" reason={startReason} showReason onClick={() => void startRun()} data-testid="run-submit">
            {translate("run.form.submit")}
          </Button>
        )}
      </footer>
      {choosing && targets && (
        <BuildTargetsDialog
          project={project}
          targets={targets}
          current={shownDoc}
          busy={busy}
          onChoose={(doc) => {
            updateRunForm({ doc: relativeDoc(doc, project) });
            setChoosing(false);
          }}
          onClose={() => setChoosing(false)}
        />
      )}
      {asking && <CancelRunDialog onClose={() => setAsking(false)} />}
    </div>
  );
}
