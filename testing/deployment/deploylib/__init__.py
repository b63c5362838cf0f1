"""The test deployment generator: a test certificate authority, signed mastheads and site file
lists, site archives and the manifest that the loopback relay serves. Test infrastructure only;
it is never shipped with the agent."""
