// Texts of the runs area: the build screen, the run form, the run views and the estimate.
export const runTexts: Readonly<Record<string, string>> = {
  "estimate.label": "Estimativa para {phases} fases",
  "estimate.time": "Tempo estimado",
  "estimate.cost": "Custo estimado",
  "estimate.minutes.single": "{value} min",
  "estimate.minutes.range": "{low} a {high} min",
  "estimate.cost.single": "~US$ {value}",
  "estimate.cost.range": "~US$ {low} a {high}",
};
