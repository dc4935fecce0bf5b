#!/usr/bin/env bash
# The upload's floor: curl logs in (cookie jar, the form's token, csrftoken)
# and posts the folder's *.dcm files in name order, ten to a request.
# Usage: VARNOX_BENCH_SITE_PASSWORD=... curl_upload.sh SITE_URL USER FOLDER
set -euo pipefail
site="$1" user="$2" folder="$3"
jar="$(mktemp)"
trap 'rm -f "$jar"' EXIT
login="$site/accounts/login/"
token=$(curl -sf -c "$jar" -b "$jar" "$login" |
  grep -o 'name="csrfmiddlewaretoken" value="[^"]*"' | head -1 | sed 's/.*value="//; s/"$//')
# The password goes in on standard input, never on a command line.
printf '%s' "$VARNOX_BENCH_SITE_PASSWORD" |
  curl -sf -o /dev/null -L -c "$jar" -b "$jar" -e "$login" --data-urlencode "csrfmiddlewaretoken=$token" \
    --data-urlencode "username=$user" --data-urlencode password@- "$login"
csrf=$(awk '$6 == "csrftoken" { print $7 }' "$jar" | tail -1)
shopt -s nullglob
files=("$folder"/*.dcm)
for ((i = 0; i < ${#files[@]}; i += 10)); do
  parts=()
  for file in "${files[@]:i:10}"; do parts+=(-F "files=@$file"); done
  curl -sf -o /dev/null -b "$jar" -c "$jar" -e "$login" -H "X-CSRFToken: $csrf" "${parts[@]}" \
    "$site/api/tarrin/upload_dicom"
done
