import { frameWith, type Frame } from '../pageLayout';
import DefaultLayout from '../DefaultLayout';

export const defaultFrame: Frame = (page) => <DefaultLayout>{page}</DefaultLayout>;

export const withDefaultLayout = frameWith('default', defaultFrame);
