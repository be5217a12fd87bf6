// The first-start dialog that asks how the user wants to work; it has no close button and
// ignores Escape, so a profile is always chosen.
import { useState } from "react";
import { Dialog } from "../../base/dialogs/Dialog";
import { applyProfile, applyStartMode, PROFILES } from "../../base/profile";
import type { Profile } from "../../base/store_state";
import { translate } from "../../base/translate";

export function ProfileOnboarding({ onDone }: { onDone: () => void }) {
  const [choosing, setChoosing] = useState(false);

  const choose = async (profile: Profile) => {
    setChoosing(true);
    await applyProfile(profile);
    applyStartMode();
    onDone();
  };

  return (
    <Dialog
      eyebrow={<span className="text-12 font-semibold text-accent-soft-fg">{translate("app.name")}</span>}
      title={translate("onboarding.profile.title")}
      onClose={() => undefined}
      allowEscape={false}
      testId="profile-onboarding"
      className="onboarding"
    >
      <p className="text-2">{translate("onboarding.profile.intro")}</p>
      <div className="onboarding-choices" role="group" aria-label={translate("onboarding.profile.choices")}>
        {PROFILES.map((profile) => (
          <button
            key={profile}
            type="button"
            className="onboarding-choice bg-card border rounded-card"
            data-profile={profile}
            disabled={choosing}
            onClick={() => void choose(profile)}
          >
            <span className="text-14 font-semibold text-strong">{translate(`profile.${profile}`)}</span>
            <span className="text-12 text-2">{translate(`profile.${profile}.hint`)}</span>
          </button>
        ))}
      </div>
    </Dialog>
  );
}
