// What the Home's buttons do: open a conversation, build a feature, follow the next step.
import { goToMode, openRunDoc, switchMode } from "../base/navigation";
import { showStartComposer } from "../conversations";
import { featureDoc, type FeatureAction, type NextStepKind } from "../runs";

/** Opens Conversar on the start composer of `command`, in a tab free of any conversation. */
export function openConversation(command: string): void {
  switchMode("conversar");
  showStartComposer(command);
}

export function runFeatureAction(action: FeatureAction, slug: string): void {
  if (action === "follow") switchMode("construir");
  else if (action === "review") switchMode("revisar");
  else if (action === "build") openRunDoc(featureDoc(slug));
  else openConversation("planning");
}

export function runNextStep(kind: NextStepKind, slug: string | undefined, startInit: () => void): void {
  switch (kind) {
    case "needsYou":
      return switchMode("conversar");
    case "running":
    case "failed":
      return switchMode("construir");
    case "planReady":
      return slug ? openRunDoc(featureDoc(slug)) : goToMode("construir");
    case "changes":
      return switchMode("revisar");
    case "staleBase":
      return startInit();
    case "noBase":
      return openConversation("init");
    default:
      return openConversation("planning");
  }
}
