"""A scripted stand-in for the Codex app server: JSON-RPC style requests, one JSON object per line.

The scenario is a JSON file named by the SCENARIO environment variable:
  threads:      {"active": [[thread, ...], ...], "archived": [...]}: pages of "thread/list"; a page's
                "nextCursor" is "<pass>-<next page>" while pages remain
  turns:        {thread id: [turn, ...]}: "thread/turns/list" serves one turn a page
  noTurnPages:  answer "thread/turns/list" with -32601 and serve "thread/read" instead
  unknownAfter: {thread id: n}: -32601 for the turn page after n turns
  repeatCursor: the active pass names its first cursor again on its second page
  hangOn:       a method that is never answered; the server just sleeps
  noise:        before each answer, send a notification, a blank line and answers to other ids
  replies:      {method: raw line}: answer with this line as it stands ("ID" replaced by the id)
  before:       {method: [raw line, ...]}: send these lines first
  unfinished:   {method: text}: write the text without a line feed and exit
  log:          a file that gets every line received
  pidFile:      a file that gets the server's process id
"""
import json
import os
import sys
import time

with open(os.environ["SCENARIO"], encoding="utf-8") as scenario_file:
    scenario = json.load(scenario_file)

if "pidFile" in scenario:
    with open(scenario["pidFile"], "w", encoding="utf-8") as pid_file:
        pid_file.write(str(os.getpid()))


def send(line):
    sys.stdout.write(line + "\n")
    sys.stdout.flush()


def answer(request_id, result=None, error=None):
    if scenario.get("noise"):
        send(json.dumps({"method": "thread/started", "params": {}}))
        send("")
        send(json.dumps({"id": request_id + 1000, "result": {}}))
        send(json.dumps({"id": str(request_id), "result": {"wrong": True}}))
    message = {"id": request_id}
    if error is not None:
        message["error"] = error
    else:
        message["result"] = result
    send(json.dumps(message))


def thread_list(params):
    pass_name = "archived" if params.get("archived") else "active"
    pages = scenario.get("threads", {}).get(pass_name, [[]])
    cursor = params.get("cursor")
    page = int(cursor.split("-")[1]) if cursor else 0
    result = {"data": pages[page] if page < len(pages) else []}
    if page + 1 < len(pages):
        result["nextCursor"] = f"{pass_name}-{page + 1}"
    if scenario.get("repeatCursor") and pass_name == "active" and page == 1:
        result["nextCursor"] = "active-1"
    return result


def turn_page(params):
    thread_id = params.get("threadId")
    turns = scenario.get("turns", {}).get(thread_id, [])
    index = int(params["cursor"]) if "cursor" in params else 0
    if scenario.get("noTurnPages") or scenario.get("unknownAfter", {}).get(thread_id) == index:
        return None, {"code": -32601, "message": "unknown method"}
    result = {"data": turns[index:index + 1]}
    if index + 1 < len(turns):
        result["nextCursor"] = str(index + 1)
    return result, None


def thread_read(params):
    thread_id = params.get("threadId")
    return {"thread": {"id": thread_id, "turns": scenario.get("turns", {}).get(thread_id, [])}}


def main():
    for line in sys.stdin:
        line = line.rstrip("\n")
        if "log" in scenario:
            with open(scenario["log"], "a", encoding="utf-8") as log:
                log.write(line + "\n")
        message = json.loads(line)
        if "id" not in message:
            continue
        method, request_id = message["method"], message["id"]
        if scenario.get("hangOn") == method:
            time.sleep(3600)
        for extra in scenario.get("before", {}).get(method, []):
            send(extra)
        if method in scenario.get("unfinished", {}):
            sys.stdout.write(scenario["unfinished"][method])
            sys.stdout.flush()
            sys.exit(0)
        if method in scenario.get("replies", {}):
            send(scenario["replies"][method].replace("ID", str(request_id)))
        elif method == "initialize":
            answer(request_id, {"userAgent": "scripted"})
        elif method == "thread/list":
            answer(request_id, thread_list(message["params"]))
        elif method == "thread/turns/list":
            result, error = turn_page(message["params"])
            answer(request_id, result, error)
        elif method == "thread/read":
            answer(request_id, thread_read(message["params"]))
        else:
            answer(request_id, error={"code": -32601})


main()
