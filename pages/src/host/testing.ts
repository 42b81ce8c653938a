// In-memory stand-ins of the host, for unit tests and for the pages in a plain browser.
export { FakeHost, type FakeCommand, type FakeHostOptions } from './fake'
export { installFakeStore, type FakeStoreOptions } from './fakeStore'
