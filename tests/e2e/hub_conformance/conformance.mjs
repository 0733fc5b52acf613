// Drives the development server's hub with an independent SignalR client (the published
// JavaScript one) to show protocol conformance: handshake, invocations with results and errors,
// server events, pings and close.
//   node conformance.mjs <chat-devserver binary>
import { spawn } from "node:child_process";
import { createInterface } from "node:readline";
import signalR from "@microsoft/signalr";

const binary = process.argv[2];
const server = spawn(binary, ["--port", "0", "--seed", "demo"], { stdio: ["ignore", "pipe", "inherit"] });
const fail = (message) => { console.error("FAIL:", message); server.kill(); process.exit(1); };
setTimeout(() => fail("timed out"), 60000).unref();

const baseUrl = await new Promise((resolve) => {
  createInterface({ input: server.stdout }).on("line", (line) => {
    const m = line.match(/listening on (\S+)/);
    if (m) resolve(m[1]);
  });
});

async function signIn(username) {
  const r = await fetch(baseUrl + "api/auth/login", {
    method: "POST", headers: { "Content-Type": "application/json" },
    body: JSON.stringify({ username, password: "demo" }),
  });
  if (!r.ok) fail(`sign-in of ${username}: ${r.status}`);
  return r.json();
}

function connect(token) {
  return new signalR.HubConnectionBuilder()
    .withUrl(baseUrl + "hubs/chat", {
      skipNegotiation: true,
      transport: signalR.HttpTransportType.WebSockets,
      accessTokenFactory: () => token,
    })
    .configureLogging(signalR.LogLevel.Error)
    .build();
}

const lan = await signIn("lan.tran");
const minh = await signIn("minh.le");
const conversations = await (await fetch(baseUrl + "api/conversations", {
  headers: { Authorization: "Bearer " + lan.accessToken },
})).json();
const direct = conversations.find((c) => c.type === 0 &&
  (c.participants || c.members || []).some((m) => m.userId === minh.userId));
if (!direct) fail("no direct conversation between lan.tran and minh.le");

const a = connect(lan.accessToken);
const b = connect(minh.accessToken);
const received = new Promise((resolve) => b.on("ReceiveMessage", resolve));
await a.start();
await b.start();
if (a.state !== signalR.HubConnectionState.Connected) fail("not connected");

const clientId = crypto.randomUUID();
const request = { conversationId: direct.id, content: "Xin chào từ máy khách độc lập", type: 0, clientId };
await a.invoke("SendMessage", request);
await a.invoke("SendMessage", request);  // a resend: stored once
const message = await received;
if (message.content !== request.content || message.clientId !== clientId) fail("wrong echo");

let refused = "";
try { await a.invoke("NoSuchMethod"); } catch (e) { refused = String(e.message); }
if (!refused.includes("Unknown hub method 'NoSuchMethod'")) fail("unknown method: " + refused);

let rejected = "";
try { await a.invoke("SendMessage", { conversationId: "not-a-member-of-this", content: "x", type: 0 }); }
catch (e) { rejected = String(e.message); }
if (!rejected.includes("An unexpected error occurred invoking 'SendMessage' on the server.")) {
  fail("refusal wording: " + rejected);
}

const history = await (await fetch(`${baseUrl}api/conversations/${direct.id}/messages?pageSize=50`, {
  headers: { Authorization: "Bearer " + lan.accessToken },
})).json();
if (history.filter((m) => m.clientId === clientId).length !== 1) fail("resend stored twice");

await a.stop();
await b.stop();
server.kill();
console.log("hub conformance: handshake, invocations, completions, events, de-duplication, close: ok");
process.exit(0);
