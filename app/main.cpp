#include "app/cli.h"

int main(int argc, char** argv) { return vantorel::app::run_cli(argc, argv); }
