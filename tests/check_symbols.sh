#!/usr/bin/env bash
# Checks what each shared library and module of the build exports (nm -D --defined-only):
#   - the plug-in exports its three C functions and the routine module its registration,
#     and nothing else;
#   - every C++ symbol a platform library exports belongs to namespace vorne (a Qt or std
#     template instantiated inside it and exported means symbols are not hidden), and none
#     of the internals named below (private headers, *_p.h) is exported.
# Usage: check_symbols.sh <lib folder>
set -uo pipefail
lib=$1
status=0

exported() { nm -D --defined-only "$1" | awk '$2 ~ /^[TtWwVvBbDdRriu]$/ {print $3}'; }

# Exactly these symbols, besides the linker's own.
only() {
  local file=$1; shift
  local got want
  got=$(exported "$file" | grep -Ev '^(_init|_fini|_edata|_end|__bss_start)$' | sort)
  want=$(printf '%s\n' "$@" | sort)
  if [ "$got" != "$want" ]; then
    echo "FAIL $file exports:"; echo "$got" | sed 's/^/  /'
    echo "  expected only: $*"
    status=1
  else
    echo "ok   $file: $*"
  fi
}

# Every exported C++ symbol names vorne::, and none matches the internals' pattern.
interface() {
  local file=$1 internals=$2 names bad
  names=$(exported "$file" | grep '^_Z' | c++filt)
  bad=$(echo "$names" | grep -v 'vorne::')
  if [ -n "$internals" ]; then
    bad+=$'\n'$(echo "$names" | grep -E "$internals")
  fi
  bad=$(echo "$bad" | sed '/^$/d')
  if [ -n "$bad" ]; then
    echo "FAIL $file exports $(echo "$bad" | wc -l) symbols outside its interface, e.g.:"
    echo "$bad" | head -20 | sed 's/^/  /'
    status=1
  else
    echo "ok   $file: $(echo "$names" | wc -l) C++ symbols, all of its interface"
  fi
}

only "$lib/vorne_estoque.so" DBSync LibExit ex_consulta_estoque_minimo_maximo
only "$lib/vorne-modules/libvorne_erp_routines.so" vorne_register_routines
interface "$lib/libvorne_core.so" ''
interface "$lib/libvorne_data_access.so" 'vorne::db::(Connection|Catalog|FunctionBinding|registerBuiltins|connectionOf|mangle)'
interface "$lib/libvorne_widgets.so" 'vorne::ui::detail::'
interface "$lib/libvorne_report_engine.so" 'vorne::report::(GeneratorPrivate|Measurer)'
exit $status
