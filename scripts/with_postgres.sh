#!/usr/bin/env bash
# Runs a command beside a private PostgreSQL cluster of its own: initdb into a temporary
# folder (as the unprivileged "postgres" account when run as root), listening on a free port
# of 127.0.0.1 only, with SCRAM passwords. The command sees the cluster through libpq's own
# variables (PGHOST, PGPORT, PGUSER, PGPASSFILE) and VORNE_PG_URI; the cluster is stopped and
# removed afterwards, whatever the command's outcome.
#
# Without PostgreSQL on the machine the command runs alone (the PostgreSQL cases then skip
# with a message), unless VORNE_REQUIRE_PG=1 asks for the cluster.
set -euo pipefail

bindir=""
for d in /usr/lib/postgresql/*/bin; do
  [ -x "$d/initdb" ] && [ -x "$d/pg_ctl" ] && bindir=$d
done
if [ -z "$bindir" ]; then
  if [ "${VORNE_REQUIRE_PG:-0}" = 1 ]; then
    echo "with_postgres: PostgreSQL is not installed (initdb not found) and VORNE_REQUIRE_PG=1" >&2
    exit 1
  fi
  echo "with_postgres: PostgreSQL is not installed; its cases will be skipped" >&2
  exec "$@"
fi

dir=$(mktemp -d /tmp/vorne-pg.XXXXXX)
as_owner=()
if [ "$(id -u)" -eq 0 ]; then
  # initdb refuses to run as root: the cluster belongs to the package's system account.
  chown postgres: "$dir"
  chmod 0700 "$dir"
  as_owner=(runuser -u postgres --)
fi
port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
admin=vorne_admin
password=$(head -c 18 /dev/urandom | base64 | tr -d '/+=')
umask 077
printf '%s\n' "$password" > "$dir/admin.pw"
[ ${#as_owner[@]} -gt 0 ] && chown postgres: "$dir/admin.pw"

stop() {
  "${as_owner[@]}" "$bindir/pg_ctl" -D "$dir/data" -m immediate stop >/dev/null 2>&1 || true
  rm -rf "$dir"
}
trap stop EXIT

"${as_owner[@]}" "$bindir/initdb" -D "$dir/data" -U "$admin" --pwfile="$dir/admin.pw" \
  --auth=scram-sha-256 --encoding=UTF8 --locale=C.UTF-8 >"$dir/initdb.log" 2>&1 \
  || { cat "$dir/initdb.log" >&2; exit 1; }
cat >> "$dir/data/postgresql.conf" <<CONF
listen_addresses = '127.0.0.1'
port = $port
unix_socket_directories = '$dir'
max_connections = 60
fsync = off
synchronous_commit = off
full_page_writes = off
CONF
"${as_owner[@]}" "$bindir/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w -t 60 start >/dev/null \
  || { cat "$dir/server.log" >&2; exit 1; }

# The administrator's password reaches libpq through a password file, never the command line.
pgpass=$(mktemp /tmp/vorne-pgpass.XXXXXX)
printf '127.0.0.1:%s:*:%s:%s\n' "$port" "$admin" "$password" > "$pgpass"
chmod 0600 "$pgpass"
trap 'stop; rm -f "$pgpass"' EXIT

export PGHOST=127.0.0.1 PGPORT=$port PGUSER=$admin PGPASSFILE=$pgpass PGDATABASE=postgres
export VORNE_PG_URI="postgresql://127.0.0.1:$port/postgres"
echo "with_postgres: private cluster on 127.0.0.1:$port ($("$bindir/postgres" --version))" >&2
set +e
"$@"
rc=$?
set -e
exit $rc
