// A small board for the Trello tests: three lists, four cards, two labels, two members.
import type { BoardView, TrelloCard } from "./trello_types";

export const ana = { id: "m1", fullName: "Ana Lima", initials: "AL" };
export const bruno = { id: "m2", fullName: "Bruno Reis", initials: "BR" };
export const backend = { name: "Backend", color: "green" };
export const urgente = { name: "Urgente", color: "red_dark" };

export function card(id: string, idList: string, pos: number, extra: Partial<TrelloCard> = {}): TrelloCard {
  return {
    id,
    idList,
    name: `Card ${id}`,
    pos,
    url: `https://trello.example/c/${id}`,
    due: null,
    labels: [],
    members: [],
    attachmentCount: 0,
    ...extra,
  };
}

export function sampleBoard(): BoardView {
  return {
    lists: [
      { id: "todo", name: "A fazer", pos: 1 },
      { id: "doing", name: "Fazendo", pos: 2 },
      { id: "done", name: "Concluído", pos: 3 },
    ],
    cards: [
      card("a", "todo", 1000, { name: "Login com senha", labels: [backend], members: [ana] }),
      card("b", "todo", 3000, { name: "Tela de cadastro", labels: [urgente], members: [bruno] }),
      card("c", "todo", 5000, { name: "Relatório mensal" }),
      card("d", "doing", 100000, { name: "Exportar CSV", labels: [backend] }),
    ],
    members: [ana, bruno],
  };
}
