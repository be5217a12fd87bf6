/*
 * Keeps the first set-up's outcome, so repeated calls neither set up again nor quit twice.
 */
#include "app/deferred_setup.h"

#include "app/second_instance.h"

namespace korvane {

bool DeferredSetup::finish() {
  if (outcome_) return *outcome_;
  outcome_ = set_up_installed_program(app_, folder_, installed_);
  if (*outcome_)
    serve_later_launches(listener_, app_);
  else
    app_.shell().quit(1);
  return *outcome_;
}

}  // namespace korvane
