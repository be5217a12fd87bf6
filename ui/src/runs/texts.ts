// Texts of the runs area: the build screen, the run form, the run views and the estimate.
export const runTexts: Readonly<Record<string, string>> = {
  "estimate.label": "Estimativa para {phases} fases",
  "estimate.time": "Tempo estimado",
  "estimate.cost": "Custo estimado",
  "estimate.minutes.single": "{value} min",
  "estimate.minutes.range": "{low} a {high} min",
  "estimate.cost.single": "~US$ {value}",
  "estimate.cost.range": "~US$ {low} a {high}",

  "run.reason.active": "já existe uma construção em andamento neste projeto; cancele-a ou aguarde o fim",
  "run.cancelling": "cancelando…",
  "run.cancel.reason.inactive": "nenhuma execução em andamento",
  "run.cancel.failed": "Não foi possível parar a execução: {reason}",
};
