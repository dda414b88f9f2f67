# Turns transfer_bench's "row<TAB>key<TAB>value" lines, from any number of
# runs and rounds, into the table bench/data_path_table.sh prints. Every
# value of a key is kept: the table gives their median, and for the ratio
# to plain (or, in rows without one, to rsync's daemon) also its spread. Variables: reps, rounds, fs, secs, cores, load,
# cmd, machine (what the heading says), against (the name of a second build
# whose rows come as "against<TAB>key<TAB>value": its columns stand beside
# this build's).

# The value at fraction at (0..1) of the n sorted values v[1..n], linear
# between two (as most statistics tools take quartiles).
function quantile(v, n, at,   place, below, part) {
  place = 1 + at * (n - 1)
  below = int(place)
  if (below >= n) return v[n]
  part = place - below
  return v[below] + (v[below + 1] - v[below]) * part
}
# Sorts the space-separated values of list into v[1..n]; returns n.
function sorted(list, v,   n, i, j, t) {
  n = split(list, v, " ")
  for (i = 1; i <= n; i++) for (j = i + 1; j <= n; j++) if (v[j] + 0 < v[i] + 0) { t = v[i]; v[i] = v[j]; v[j] = t }
  return n
}
function figure(v, unit) {
  return v == "" ? "" : sprintf(v < 10 ? "%.3f %s" : "%.0f %s", v, unit)
}
function median(list,   v, n) {
  n = sorted(list, v)
  return n == 0 ? "" : quantile(v, n, 0.5)
}
# "0.95-1.03; 0.90-1.10; 10; 0.92-1.02": interquartile range, least and
# most, count, and from 6 values on the range that holds the median with
# 95 % confidence or more (between two of the sorted values, whatever
# their distribution: the j-th and k-th with j and k about sqrt(n) from
# the middle; 96-99 % for 6 to 24 values).
function spread(list,   v, n, text, j, k) {
  n = sorted(list, v)
  if (n < 2) return ""
  text = sprintf("%.2f-%.2f; %.2f-%.2f; %d", quantile(v, n, 0.25), quantile(v, n, 0.75), v[1], v[n], n)
  if (n < 6) return text
  j = int((n + 1) / 2 - 0.98 * sqrt(n)); if (j < 1) j = 1
  k = (n + 1) / 2 + 0.98 * sqrt(n); k = (k == int(k)) ? k : int(k) + 1; if (k > n) k = n
  return text sprintf("; %.2f-%.2f", v[j], v[k])
}
function place(key, value, set,   base, column, unit) {
  unit = ""
  if (key ~ / x plain$/) { base = substr(key, 1, length(key) - 8); column = "plain" }
  else if (key ~ / x rsync$/) { base = substr(key, 1, length(key) - 8); column = "rsync" }
  else if (key ~ / s\/s$/) { base = substr(key, 1, length(key) - 4); column = "value"; unit = "s/s" }
  else if (key ~ / ms\/MB$/) { base = substr(key, 1, length(key) - 6); column = "value"; unit = "ms/MB" }
  else if (key ~ / us\/file$/) { base = substr(key, 1, length(key) - 8); column = "value"; unit = "us/file" }
  else if (key ~ / MB\/s$/) { base = substr(key, 1, length(key) - 5); column = "value"; unit = "MB/s" }
  else if (key ~ / s\/GiB$/) { base = substr(key, 1, length(key) - 6); column = "value"; unit = "s/GiB" }
  else if (key ~ / files\/s$/) { base = substr(key, 1, length(key) - 8); column = "value"; unit = "files/s" }
  else { base = key; column = "value" }
  if (!(base in seen)) { seen[base] = 1; order[++count] = base }
  if (unit != "") units[base] = unit
  values[set, base, column] = values[set, base, column] " " value
}
$1 == "row" { place($2, $3, 1) }
$1 == "against" { place($2, $3, 2) }
END {
  printf "Data path: %d run(s) of each block, %s round(s) per loopback row (fewer on the paced links, see the script); files under %s, %d s in all\n",
    reps, rounds, fs, secs
  printf "Command: %s\nCores: %s (machine: %s); load average (1, 5, 15 min): %s\n", cmd, cores, machine, load
  printf "x plain (x rsync daemon for small files): median of the rounds' ratios; spread: interquartile range; "
  printf "least-most; count; from 6 rounds on, where the median lies with 95 %% confidence. The control rows are "
  printf "plain against plain: their spread is the noise floor.\n\n"
  if (against == "") {
    printf "| work | median | x plain | x rsync daemon | spread |\n|---|---|---|---|---|\n"
  } else {
    printf "Beside each figure of this build, the same of %s (run in turn with it, block by block), and this ", against
    printf "build's median over %s's.\n\n", against
    printf "| work | median | x plain | x rsync daemon | spread | %s median | %s x plain | %s spread | this / %s |\n", \
      against, against, against, against
    printf "|---|---|---|---|---|---|---|---|---|\n"
  }
  for (i = 1; i <= count; i++) {
    b = order[i]
    v = median(values[1, b, "value"]); p = median(values[1, b, "plain"]); r = median(values[1, b, "rsync"])
    printf "| %s | %s | %s | %s | %s |", b, figure(v, units[b]),
      p == "" ? "" : sprintf("%.2f", p), r == "" ? "" : sprintf("%.2f", r),
      p == "" ? spread(values[1, b, "rsync"]) : spread(values[1, b, "plain"])
    if (against != "") {
      v2 = median(values[2, b, "value"]); p2 = median(values[2, b, "plain"])
      mine = p != "" ? p : v; theirs = p != "" ? p2 : v2
      printf " %s | %s | %s | %s |", figure(v2, units[b]), p2 == "" ? "" : sprintf("%.2f", p2),
        p2 == "" ? spread(values[2, b, "rsync"]) : spread(values[2, b, "plain"]),
        (mine == "" || theirs == "" || theirs + 0 == 0) ? "" : sprintf("%.3f", mine / theirs)
    }
    printf "\n"
  }
}
