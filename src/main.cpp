#include <cstdio>

int main() {
  std::fputs("korvane: falha ao iniciar: o aplicativo de desktop ainda não está disponível\n", stderr);
  return 1;
}
