#!/usr/bin/env bash
# The demo clinic, as a clinic configures its name and address: the keys Clinic and Address in
# the section "Information" of the system configuration, which the printouts' headers show.
# Sourced by make_demo.sh and ocumbra_demo.sh. A key that is missing, empty or still holds the
# text the programs write when nothing is configured gets the demo clinic; a clinic of the
# operator's stays.
demo_clinic_name="Ostrel Demo Clinic"
demo_clinic_address="1 Example Street, 12345 Demo Town"

# Usage: set_demo_clinic SYSTEM_INI
set_demo_clinic() {
  local sysini=${1:?system configuration}
  touch "$sysini"
  awk -v clinic="$demo_clinic_name" -v address="$demo_clinic_address" '
       BEGIN { want["clinic"] = "Clinic=" clinic; want["address"] = "Address=" address
               unset["clinic"] = "enter clinic id"; unset["address"] = "enter your address!" }
       function flush() { if (in_info) { for (k in want) if (!(k in seen)) printf "%s\r\n", want[k]; in_info = 0; done = 1 } }
       /^\[/ { flush(); in_info = tolower($0) ~ /^\[information\]/ }
       in_info && /=/ {
         key = tolower($0); sub(/=.*/, "", key)
         value = $0; sub(/^[^=]*=/, "", value); sub(/\r$/, "", value)
         if (key in want) {
           seen[key] = 1
           if (value == "" || tolower(value) == unset[key]) { printf "%s\r\n", want[key]; next }
         }
       }
       { print }
       END { flush(); if (!done) { printf "[Information]\r\n"; for (k in want) printf "%s\r\n", want[k] } }' \
    "$sysini" > "$sysini.tmp" && mv "$sysini.tmp" "$sysini"
}
