/*
 * Holds the status page as one string literal, whose script polls the server and redraws
 * everything from each answer. refresh fetches the JSON and hands it to render, which rebuilds the
 * tables through fill and cell and draws both charts. Cells are set through textContent, so a room
 * name is shown as text and not read as markup. A failed fetch sets the error line and leaves the
 * last drawn data standing. The charts read the keys that StatusHistory::Json writes (at, bytesIn,
 * bytesOut, p50, p90, p99), so a key renamed there must be renamed here too.
 */
#include "net/server/StatusPage.h"

namespace net {

namespace {

// Kept plain: an operator opens it through a tunnel to the metrics port, often on a slow link, and
// the page must work with no network beyond the server itself.
constexpr std::string_view kPage = R"HTML(<!DOCTYPE html>
<html lang="en">
<head>
<meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<title>Crewfall room service</title>
<style>
  body { font: 14px/1.4 sans-serif; margin: 16px 24px; color: #1d2330; background: #f4f5f8; }
  h1 { font-size: 20px; margin: 0 0 4px; }
  h2 { font-size: 15px; margin: 18px 0 6px; color: #3a4460; }
  #summary { color: #55607a; margin-bottom: 8px; }
  .badge { display: inline-block; padding: 1px 8px; border-radius: 9px; font-size: 12px; color: #fff; }
  .ok { background: #2f8f4e; } .bad { background: #c0392b; } .off { background: #8a93a8; }
  table { border-collapse: collapse; background: #fff; min-width: 420px; }
  th, td { padding: 4px 10px; border-bottom: 1px solid #e3e6ee; text-align: left; }
  th { background: #e9ecf3; font-weight: 600; font-size: 12px; text-transform: uppercase; color: #4a5470; }
  td.n { text-align: right; font-variant-numeric: tabular-nums; }
  .row { display: flex; gap: 28px; flex-wrap: wrap; }
  .chart { background: #fff; border: 1px solid #e3e6ee; }
  .chart text { font-size: 10px; fill: #6b7590; }
  .series { fill: none; stroke-width: 1.6; }
  .s0 { stroke: #2c6fd1; } .s1 { stroke: #e07b22; } .s2 { stroke: #9b3fc1; }
  .legend span { margin-right: 12px; font-size: 12px; }
  .legend i { display: inline-block; width: 12px; height: 3px; vertical-align: middle; margin-right: 4px; }
  #error { color: #c0392b; }
  .empty { color: #8a93a8; font-style: italic; }
</style>
</head>
<body>
<h1>Crewfall room service</h1>
<div id="summary">Loading…</div>
<div id="error"></div>
<div class="row">
  <div><h2>Regions</h2>
    <table><thead><tr><th>Region</th><th>Port</th><th>Rooms</th><th>Players</th></tr></thead>
    <tbody id="regions"></tbody></table></div>
  <div><h2>Processes</h2>
    <table><thead><tr><th>Process</th><th>Rooms</th><th>Players</th></tr></thead>
    <tbody id="processes"></tbody></table></div>
</div>
<h2>Rooms</h2>
<table><thead><tr><th>Room</th><th>Region</th><th>Players</th><th>Age</th><th>Open</th><th>Process</th></tr></thead>
<tbody id="rooms"></tbody></table>
<div class="row">
  <div><h2>Relay latency (ms)</h2>
    <svg id="chart-latency" class="chart" width="460" height="140"></svg>
    <div class="legend" id="legend-latency"></div></div>
  <div><h2>Traffic (bytes per second)</h2>
    <svg id="chart-traffic" class="chart" width="460" height="140"></svg>
    <div class="legend" id="legend-traffic"></div></div>
</div>
<script>
"use strict";
const SVG = "http://www.w3.org/2000/svg";
function cell(tr, text, cls) {
  const td = document.createElement("td");
  td.textContent = text;
  if (cls) td.className = cls;
  tr.appendChild(td);
}
function age(seconds) {
  seconds = Math.max(0, Math.floor(seconds));
  const h = Math.floor(seconds / 3600), m = Math.floor(seconds / 60) % 60, s = seconds % 60;
  return h ? h + "h " + m + "m" : m ? m + "m " + String(s).padStart(2, "0") + "s" : s + "s";
}
function bytes(n) {
  return n >= 1e6 ? (n / 1e6).toFixed(1) + " MB" : n >= 1e3 ? (n / 1e3).toFixed(1) + " kB" : Math.round(n) + " B";
}
function fill(id, rows, columns, emptyText) {
  const body = document.getElementById(id);
  body.textContent = "";
  if (!rows.length) {
    const tr = document.createElement("tr");
    const td = document.createElement("td");
    td.colSpan = columns;
    td.className = "empty";
    td.textContent = emptyText;
    tr.appendChild(td);
    body.appendChild(tr);
  }
  return body;
}
function chart(id, samples, series, format) {
  const svg = document.getElementById(id);
  svg.textContent = "";
  const w = +svg.getAttribute("width"), h = +svg.getAttribute("height");
  const left = 44, right = 8, top = 8, bottom = 18;
  let max = 0;
  for (const s of samples) for (const k of series) if (s[k.key] != null) max = Math.max(max, s[k.key]);
  if (max <= 0) max = 1;
  // The window is what the server has kept (five minutes at most), so a young server's lines are
  // not squeezed against the right edge.
  const end = samples.length ? samples[samples.length - 1].at : 0;
  const span = Math.max(20, Math.min(300, samples.length ? end - samples[0].at : 0));
  const x = at => left + (w - left - right) * (1 - Math.min(span, end - at) / span);
  const y = v => top + (h - top - bottom) * (1 - v / max);
  const add = (name, attrs, text) => {
    const e = document.createElementNS(SVG, name);
    for (const a in attrs) e.setAttribute(a, attrs[a]);
    if (text != null) e.textContent = text;
    svg.appendChild(e);
    return e;
  };
  add("line", {x1: left, y1: y(0), x2: w - right, y2: y(0), stroke: "#c9cfdc"});
  add("line", {x1: left, y1: top, x2: w - right, y2: top, stroke: "#eef0f5"});
  add("text", {x: 4, y: top + 8}, format(max));
  add("text", {x: 4, y: y(0)}, "0");
  add("text", {x: left, y: h - 4}, age(span) + " ago");
  add("text", {x: w - right - 22, y: h - 4}, "now");
  series.forEach((k, i) => {
    const points = samples.filter(s => s[k.key] != null).map(s => x(s.at).toFixed(1) + "," + y(s[k.key]).toFixed(1));
    add("polyline", {class: "series s" + i, "data-series": k.key, points: points.join(" ")});
  });
  const legend = document.getElementById(id.replace("chart", "legend"));
  legend.innerHTML = "";
  series.forEach((k, i) => {
    const span = document.createElement("span");
    const mark = document.createElement("i");
    mark.className = "s" + i;
    mark.style.background = getComputedStyle(svg.querySelector(".s" + i)).stroke;
    span.appendChild(mark);
    span.appendChild(document.createTextNode(k.label));
    legend.appendChild(span);
  });
}
function render(s) {
  const summary = document.getElementById("summary");
  summary.textContent = "Process " + s.process + " · up " + age(s.uptimeSeconds) + " · relay p50 " +
    (s.latency.p50 == null ? "–" : s.latency.p50.toFixed(2) + " ms") + ", p99 " +
    (s.latency.p99 == null ? "–" : s.latency.p99.toFixed(2) + " ms") + " · in " + bytes(s.traffic.bytesIn) +
    ", out " + bytes(s.traffic.bytesOut) + " ";
  const redis = document.createElement("span");
  redis.id = "redis";
  redis.className = "badge " + (!s.redis.configured ? "off" : s.redis.healthy ? "ok" : "bad");
  redis.textContent = !s.redis.configured ? "no Redis: this process alone"
    : "Redis " + s.redis.address + (s.redis.healthy ? " answers" : " does not answer");
  summary.appendChild(redis);

  let body = fill("regions", s.regions, 4, "no regions");
  for (const r of s.regions) {
    const tr = document.createElement("tr");
    cell(tr, r.code); cell(tr, r.port, "n"); cell(tr, r.rooms, "n"); cell(tr, r.players, "n");
    body.appendChild(tr);
  }
  body = fill("processes", s.processes, 3, "no processes");
  for (const p of s.processes) {
    const tr = document.createElement("tr");
    tr.className = "process";
    cell(tr, p.id + (p.self ? " (this one)" : "")); cell(tr, p.rooms, "n"); cell(tr, p.players, "n");
    body.appendChild(tr);
  }
  body = fill("rooms", s.rooms, 6, "no rooms");
  for (const r of s.rooms) {
    const tr = document.createElement("tr");
    tr.className = "room";
    tr.dataset.room = r.name;
    tr.dataset.players = r.players;
    cell(tr, r.name); cell(tr, r.region); cell(tr, r.players + " / " + r.maxPlayers, "n");
    cell(tr, age(r.ageSeconds), "n"); cell(tr, r.open ? "open" : "closed"); cell(tr, r.process);
    body.appendChild(tr);
  }
  chart("chart-latency", s.history, [{key: "p50", label: "p50"}, {key: "p90", label: "p90"}, {key: "p99", label: "p99"}],
        v => v.toFixed(v < 10 ? 2 : 0));
  chart("chart-traffic", s.history, [{key: "bytesIn", label: "in"}, {key: "bytesOut", label: "out"}], bytes);
  document.body.dataset.refreshed = String(s.uptimeSeconds);
}
async function refresh() {
  try {
    const answer = await fetch("/status.json", {cache: "no-store"});
    if (!answer.ok) throw new Error("status " + answer.status);
    render(await answer.json());
    document.getElementById("error").textContent = "";
  } catch (e) {
    document.getElementById("error").textContent = "The server does not answer (" + e.message + "); retrying.";
  }
}
refresh();
setInterval(refresh, 2000);
</script>
</body>
</html>
)HTML";

}  // namespace

// The view points at a literal that lives as long as the process, so callers may keep it without
// copying. The text is the same on every call; live values come only through the script's
// requests. The raw literal ends at its closing HTML delimiter, so that sequence must not appear
// inside the page. In the charts, the time axis spans at least 20 seconds and at most 300: with
// two samples 6 seconds apart, the older is drawn 30% of the plot's width left of the newest. Null
// percentiles are left out of the points, so a line runs straight across an interval without
// relayed messages.
std::string_view StatusPageHtml() {
    return kPage;
}

}  // namespace net
