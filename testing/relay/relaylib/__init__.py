"""The loopback relay: an HTTP(S) server on 127.0.0.1 that answers the agent's relay requests from
a test deployment made by zeldeploy, with a control port through which tests queue commands,
send notification datagrams, arm faults and read the request log. Test infrastructure only."""
